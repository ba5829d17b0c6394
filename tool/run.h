// The entry point of ovprintconf_<model>: the whole run, from the command
// line to the exit status.
#ifndef OVPRINTCONF_TOOL_RUN_H
#define OVPRINTCONF_TOOL_RUN_H

#include "tool/config.h"

namespace ov {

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
