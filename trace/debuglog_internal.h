// The debug log writer with its file as a parameter, so that tests can
// point it at a scratch file. DebugLog uses the fixed path.
#ifndef OVPRINTCONF_DEBUGLOG_INTERNAL_H
#define OVPRINTCONF_DEBUGLOG_INTERNAL_H

#include <cstdarg>

namespace ov {

inline constexpr const char* kDebugLogPath = "/tmp/ovinkjet_lprng_debuglog.txt";

// The stream is process-wide: the first call opens pszPath and every later
// call writes there, whatever path it passes.
int DebugLogTo(const char* pszPath, const char* pszFormat, va_list args) __attribute__((format(printf, 2, 0)));

// The same with the arguments in place.
int DebugLogAt(const char* pszPath, const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

}  // namespace ov

#endif  // OVPRINTCONF_DEBUGLOG_INTERNAL_H
