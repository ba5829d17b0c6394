// The entry point of ovprintconf_<model>: the whole run, from the command
// line to the exit status, and the record of one run the modes are given.
#ifndef OVPRINTCONF_TOOL_RUN_H
#define OVPRINTCONF_TOOL_RUN_H

#include <string>

#include "src_header/fdutil.h"
#include "src_header/rcfile.h"
#include "tool/cmdline.h"
#include "tool/config.h"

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
    int nLockTimeoutMs = ToolConfig{}.nLockTimeoutMs;  // how long a change waits for the lock

private:
    RcInfo& m_info;  // the settings record the run reads and, in a change, changes
};

// The exit status of a run that gave up waiting for the settings file:
// another run kept it locked longer than a run waits. Above the module's
// codes, for which ReportError writes nothing.
inline constexpr int kExitSettingsBusy = 13;

// The exit status of a run that saved its change but could not write the
// report --report asked for (standard output closed or full): the change
// stands, and a second run reports nothing to change.
inline constexpr int kExitReportLost = 14;

// Returns the exit status.
int RunOvPrintConf(int argc, char** argv, const ToolConfig& config = {});

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_RUN_H
