// How the C interface's functions fail: they report the failure with
// ReportError and return its code.
#ifndef OVPRINTCONF_REPORT_H
#define OVPRINTCONF_REPORT_H

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"

namespace ov {

inline int Report(unsigned nCode, const char* pszSubject) { return static_cast<int>(ReportError(nCode, pszSubject)); }

// The message of a failure, with pszSubject (or, null, its own subject);
// its code, 0 when nothing failed.
inline int Report(const Failure& failure, const char* pszSubject = nullptr) {
    if (!failure) return 0;
    if (pszSubject == nullptr && failure.subject) pszSubject = failure.subject->c_str();
    return Report(static_cast<unsigned>(failure.nCode), pszSubject);
}

}  // namespace ov

#endif  // OVPRINTCONF_REPORT_H
