// The entry point of ovprintconf_<model>: the whole run, from the command
// line to the exit status, and the record of one run the modes are given.
#ifndef OVPRINTCONF_TOOL_RUN_H
#define OVPRINTCONF_TOOL_RUN_H

#include <sys/stat.h>

#include <string>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/rcfile.h"
#include "src_header/statuses.h"
#include "tool/apply.h"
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
    const char* pszProgram;     // argument 0
    std::string rcPath;         // the settings file
    UniqueFd settings;          // the settings file as it was read
    StoredText stored;          // the stored text of every key (a dry run, --show, --get, --json)
    struct stat readStatus {};  // the settings file's status as a change read it, for a failed save's hint
    Refusal refusal;            // the pair an update refused, for its hint
    int nLockTimeoutMs = ToolConfig{}.nLockTimeoutMs;  // how long a change waits for the lock

private:
    RcInfo& m_info;  // the settings record the run reads and, in a change, changes
};

// Returns the exit status. Every step hands back what failed (failure.h);
// this function alone reports it, with ReportFailure.
int RunOvPrintConf(int argc, char** argv, const ToolConfig& config = {});

// Reports failure once: its message from the status table (statuses.h),
// then the hint its step and reason call for. Returns its status (0 for
// none, which says nothing). For --edit, which tells the user of a failure
// and goes on, as well as for the end of a run.
int ReportFailure(const Failure& failure, const Run& run);
}  // namespace ov

#endif  // OVPRINTCONF_TOOL_RUN_H
