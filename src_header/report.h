// ReportError for the module's functions that return int results.
#ifndef OVPRINTCONF_REPORT_H
#define OVPRINTCONF_REPORT_H

#include "src_header/ovfiletool.h"

namespace ov {

inline int Report(unsigned nCode, const char* pszSubject) { return static_cast<int>(ReportError(nCode, pszSubject)); }

}  // namespace ov

#endif  // OVPRINTCONF_REPORT_H
