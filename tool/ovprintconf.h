// The command-line tool: run sequence, modes, capability file and listing.
//
// Naming rule: the names of the tool's interface (LoadFuncFile, PrintUsage,
// ApplyCommandParameters, ...) and of the settings module are global, with
// C linkage where the module's header says so; every helper lives in the
// namespace ov.
#ifndef OVPRINTCONF_TOOL_OVPRINTCONF_H
#define OVPRINTCONF_TOOL_OVPRINTCONF_H

#include <cstdio>
#include <string>
#include <string_view>

#include "src_header/fileutil.h"
#include "src_header/ovfiletool.h"

namespace ov {

// Build settings of one executable of the tool. The installed tool reads
// no environment variable and no configuration file: they are fixed when
// the tool is built, and default to the project's configured values.
struct ToolConfig {
    const char* pszDriverRoot = OVPRINTCONF_DEFAULT_DRIVER_ROOT;
    int nLockTimeoutMs = OVPRINTCONF_DEFAULT_LOCK_TIMEOUT_MS;  // how long an update waits for another
};

// The version the build, the package and the man page share.
inline constexpr std::string_view kVersion = OVPRINTCONF_VERSION;

// "<root>/<printer>/bin/inf/ov<printer>func" and "...rc".
std::string FuncFilePath(const char* pszPrinter);
std::string RcFilePath(const char* pszPrinter);

// LoadFuncFile on an open stream; false on a read error. The fuzzers and
// benchmarks use it.
bool LoadFuncStream(FILE* fp, RcInfo* pRcInfo);

// Reports the setter result nResult for the pair pszOption pszValue and
// returns its error code: 2, 11 or 12.
int ReportRefusedPair(int nResult, const char* pszOption, const char* pszValue);

// Reports that the settings file is busy (status 13). Said by the tool
// itself: the module's report table writes nothing for codes above 12, and
// other programs rely on that.
int ReportBusy(const std::string& rcPath);

// Opens the settings file for a run that only reads: 0, or the reported
// error (13 when a lease keeps it busy, else 1).
int OpenSettingsToRead(const std::string& rcPath, UniqueFd& fd);

// Reads the settings file into g_RcInfo for a run that takes no lock.
int ReadSettings(const std::string& rcPath);

// Flushes standard output: ERR_OPEN_FILE (reported, with "standard output"
// as subject) when what was printed could not be written, else nResult.
int FinishOutput(int nResult);

// An exclusive lock on a settings file, held while this object lives: see
// settings_lock.cpp. The descriptor it holds is the file that was locked,
// and the run reads the settings from it.
class SettingsLock {
public:
    enum class Result {
        kLocked,      // held, and the path names the locked file
        kUnlocked,    // the file system has no locking: opened, nothing held
        kBusy,        // another run held it (or a lease) for the whole wait
        kCannotOpen,  // not openable as a regular file
        kCannotLock,  // flock(2) failed for another reason than the wait
    };
    Result Acquire(const std::string& path, int nTimeoutMs);
    const UniqueFd& Fd() const { return m_fd; }

private:
    UniqueFd m_fd;
};

// The modes chosen by a first argument that begins with "--".
bool IsInfoMode(std::string_view arg);  // --help, --version: read no file
int RunInfoMode(std::string_view mode);
bool IsReadMode(std::string_view arg);  // --show, --get, --json, --dry-run
// Runs a reading mode once the capability file is loaded; rcPath is the
// settings file (any "-rcfile" among the mode's arguments applied).
int RunReadMode(int argc, char** argv, const std::string& rcPath);

// The whole run: returns the exit status.
int RunOvPrintConf(int argc, char** argv, const ToolConfig& config = {});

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
