// Error reports: one fixed message per code on standard error, from the
// status table (statuses.h).
#include "src_header/ovfiletool.h"
#include "src_header/statuses.h"

unsigned ReportError(unsigned nCode, const char* pszSubject) {
    // The tool's own statuses are said by the tool: other programs rely on
    // this function writing nothing for them.
    if (nCode == 0 || nCode > ERR_OUT_OF_RANGE) return nCode;
    ov::Failure failure = ov::Failed(static_cast<int>(nCode), ov::Step::kNone);
    if (pszSubject != nullptr) failure.subject = pszSubject;
    ov::WriteMessageOf(failure);
    return nCode;
}
