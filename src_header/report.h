// ReportError for the module's functions that return int results.
#ifndef OVPRINTCONF_REPORT_H
#define OVPRINTCONF_REPORT_H

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"

namespace ov {

inline int Report(unsigned nCode, const char* pszSubject) { return static_cast<int>(ReportError(nCode, pszSubject)); }

// The message of a module operation's failure, or nothing when none failed;
// its code (0 for none).
inline int Report(const Failure& failure, const char* pszSubject) {
    return failure ? Report(static_cast<unsigned>(failure.nCode), pszSubject) : 0;
}

}  // namespace ov

#endif  // OVPRINTCONF_REPORT_H
