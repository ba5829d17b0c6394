#include "tool/output.h"

#include <charconv>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/report.h"

namespace ov {

int WriteOutput(std::string_view text, int nResult) {
    // A full disk or a closed descriptor must not pass for success. A reader
    // that closed the pipe early ends the run by SIGPIPE as usual.
    if (!WriteAll(1, text)) return Report(ERR_OPEN_FILE, "standard output");
    return nResult;
}

}  // namespace ov
