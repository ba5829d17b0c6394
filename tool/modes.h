// What each mode does once the run has read the files it needs: the table
// of modes (mode_table.cpp) names these handlers.
#ifndef OVPRINTCONF_TOOL_MODES_H
#define OVPRINTCONF_TOOL_MODES_H

#include <string>

#include "src_header/fdutil.h"
#include "src_header/rcfile.h"
#include "tool/cmdline.h"

namespace ov {

// One run: its command line and what it has read. The settings record is
// reached through Info(): a const Run gives it const, so a handler that
// takes the run const cannot change the settings.
class Run {
public:
    Run(const CommandLine& command, const char* pszProgramName, RcInfo& record)
        : cmd(command), pszProgram(pszProgramName), m_info(record) {}

    RcInfo& Info() { return m_info; }
    const RcInfo& Info() const { return m_info; }

    const CommandLine& cmd;
    const char* pszProgram;  // argument 0
    std::string rcPath;      // the settings file
    UniqueFd settings;       // the settings file as it was read
    StoredText stored;       // the stored text of every key (a dry run, --show, --get, --json)

private:
    RcInfo& m_info;  // the settings record the run reads and, in a change, changes
};

// The reading modes see the run as it was read.
int HelpMode(const Run& run);
int VersionMode(const Run& run);
int ListingMode(const Run& run);
int ShowMode(const Run& run);
int GetMode(const Run& run);
int JsonMode(const Run& run);
int ChoicesMode(const Run& run);
// The changes of an update and of --reset, made to the settings record.
int ApplyPairsMode(Run& run);
int ResetMode(Run& run);
// What the shell may complete the last of the words with.
int CompleteMode(const Run& run);

// What a dry run would change: every key whose written value differs from
// its stored text, or that the file would only be normalised.
int ReportDryRun(const Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODES_H
