// Build settings of one executable of the tool. The installed tool reads no
// configuration file and no environment variable of its own (the locale it
// reads only for the text people are told): they are fixed when the tool is
// built, and default to the project's configured values.
#ifndef OVPRINTCONF_TOOL_CONFIG_H
#define OVPRINTCONF_TOOL_CONFIG_H

#include <string_view>

#include "ov_version.h"  // OVPRINTCONF_VERSION, generated from cmake/version.cmake

namespace ov {

struct ToolConfig {
    const char* pszDriverRoot = OVPRINTCONF_DEFAULT_DRIVER_ROOT;
    int nLockTimeoutMs = OVPRINTCONF_DEFAULT_LOCK_TIMEOUT_MS;   // how long an update waits for another
    const char* pszLocaleDir = OVPRINTCONF_DEFAULT_LOCALE_DIR;  // where the catalogues of the hints lie
};

// The version the build, the package and the man page share.
inline constexpr std::string_view kToolVersion = OVPRINTCONF_VERSION;

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_CONFIG_H
