// The command-line tool: run sequence, capability file and usage listing.
#ifndef OVPRINTCONF_TOOL_OVPRINTCONF_H
#define OVPRINTCONF_TOOL_OVPRINTCONF_H

#include <cstdio>
#include <string>

#include "src_header/fileutil.h"
#include "src_header/ovfiletool.h"

namespace ov {

// Build settings, defined by the executable that links the tool (one
// translation unit per build of the executable).
extern const char* const kDriverRoot;  // "/opt/orvane" unless configured
extern const int kLockTimeoutMs;       // how long a run waits for another

// "<root>/<printer>/bin/inf/ov<printer>func" and "...rc".
std::string FuncFilePath(const char* pszPrinter);
std::string RcFilePath(const char* pszPrinter);

// LoadFuncFile on an open stream; false on a read error. The fuzzers and
// benchmarks use it.
bool LoadFuncStream(FILE* fp, RcInfo* pRcInfo);

// An exclusive lock on a settings file, held while this object lives: see
// settings_lock.cpp. The descriptor it holds is the file that was locked,
// and the run reads the settings from it.
class SettingsLock {
public:
    enum class Result {
        kLocked,      // held, and the path names the locked file
        kBusy,        // another run held it for the whole wait
        kCannotOpen,  // not openable as a regular file
        kCannotLock,  // flock(2) failed for another reason than the wait
    };
    Result Acquire(const std::string& path, int nTimeoutMs);
    const UniqueFd& Fd() const { return m_fd; }

private:
    UniqueFd m_fd;
};

// The whole run: returns the exit status.
int RunOvPrintConf(int argc, char** argv);

}  // namespace ov

// Reads the capability file's "[SelectionItem]" section into the permission
// flags and bounds. Returns 0, or ERR_OPEN_FILE after reporting it (the file
// cannot be opened, is not a regular file, or cannot be read).
int LoadFuncFile(const char* pszPath, RcInfo* pRcInfo);

// A brace list "{a,b,...}" permits exactly the choices it names.
void EntrySelectList(RcParam* pParam, const char* pszValue);

// A quoted range "{"a~b"}" sets the bounds of a numerical entry.
void EntrySelectRange(int nIndex, RcParam* pParam, const char* pszValue);

// Applies the option/value pairs of the command line with checks on.
// Returns 0, or the error code it has reported.
int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo);

// The listing of every option with its choices. Returns 0.
int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo);

#endif  // OVPRINTCONF_TOOL_OVPRINTCONF_H
