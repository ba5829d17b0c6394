/*
 * Builds the two per-model paths from one process-wide root, which SetDriverRoot replaces for the
 * paths formed after it.
 */
#include "tool/paths.h"

namespace ov {
namespace {

constinit const char* g_pszDriverRoot = OVPRINTCONF_DEFAULT_DRIVER_ROOT;

// With root "/opt", printer "tk101" and suffix "rc" the result is "/opt/tk101/bin/inf/ovtk101rc".
std::string ModelFilePath(std::string_view printer, std::string_view suffix) {
    std::string path = g_pszDriverRoot;
    path += '/';
    path += printer;
    path += "/bin/inf/ov";
    path += printer;
    path += suffix;
    return path;
}

}  // namespace

// Only the pointer is kept, so the string must outlive every later use.
void SetDriverRoot(const char* pszRoot) noexcept { g_pszDriverRoot = pszRoot; }
const char* DriverRoot() noexcept { return g_pszDriverRoot; }

std::string FuncFilePath(std::string_view printer) { return ModelFilePath(printer, "func"); }
std::string RcFilePath(std::string_view printer) { return ModelFilePath(printer, "rc"); }

}  // namespace ov
