// The entry point of ovprintconf_<model>: the whole run, from the command
// line to the exit status.
#ifndef OVPRINTCONF_TOOL_RUN_H
#define OVPRINTCONF_TOOL_RUN_H

#include "tool/config.h"

namespace ov {

// Returns the exit status.
int RunOvPrintConf(int argc, char** argv, const ToolConfig& config = {});

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_RUN_H
