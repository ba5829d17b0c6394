// Build settings of one executable of the tool. The installed tool reads no
// environment variable and no configuration file: they are fixed when the
// tool is built, and default to the project's configured values.
#ifndef OVPRINTCONF_TOOL_CONFIG_H
#define OVPRINTCONF_TOOL_CONFIG_H

#include <string_view>

#include "ov_version.h"  // OVPRINTCONF_VERSION, generated from cmake/version.cmake

namespace ov {

struct ToolConfig {
    const char* pszDriverRoot = OVPRINTCONF_DEFAULT_DRIVER_ROOT;
    int nLockTimeoutMs = OVPRINTCONF_DEFAULT_LOCK_TIMEOUT_MS;  // how long an update waits for another
};

// The version the build, the package and the man page share.
inline constexpr std::string_view kToolVersion = OVPRINTCONF_VERSION;

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_CONFIG_H
