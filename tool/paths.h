// The per-model file paths under the driver root the tool was built with.
#ifndef OVPRINTCONF_TOOL_PATHS_H
#define OVPRINTCONF_TOOL_PATHS_H

#include <string>
#include <string_view>

namespace ov {

// Set once by the run, before any path is formed.
void SetDriverRoot(const char* pszRoot) noexcept;
const char* DriverRoot() noexcept;

// "<root>/<printer>/bin/inf/ov<printer>func" and "...rc".
std::string FuncFilePath(std::string_view printer);
std::string RcFilePath(std::string_view printer);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_PATHS_H
