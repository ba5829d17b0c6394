// The listing printed for a call without arguments.
#include <cstdio>
#include <string>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/table.h"
#include "tool/model_lists.h"
#include "tool/ovprintconf.h"
#include "tool/tables.h"

int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo) {
    OV_ASSERT(pszProgramName != nullptr && pRcInfo != nullptr);
    const ov::Hidden hidden = ov::HiddenFor(pRcInfo->szPrinter);

    // Output errors stick to the stream; the driver checks it once at the end.
    std::printf("function list : %s\n", ov::FuncFilePath(pRcInfo->szPrinter).c_str());
    std::printf("resource file : %s\n", ov::RcFilePath(pRcInfo->szPrinter).c_str());
    std::printf("\n");
    std::printf("Usage on %s:\n", pRcInfo->szPrinter);
    std::printf("%s <[option command] [setting]>...\n", pszProgramName);
    // The body depends on the table alone: the built-in table's was
    // formatted when the tool was built.
    std::string formatted;
    std::string_view body;
    if (ov::HasBuiltinNames(pRcInfo)) {
        body = ov::tables::ListingBody(hidden);
    } else {
        formatted = ov::FormatListingBody(pRcInfo->pParams, pRcInfo->nParamCount, hidden);
        body = formatted;
    }
    (void)std::fwrite(body.data(), 1, body.size(), stdout);  // the caller checks the stream
    std::printf(" %-6s \n", "-rcfile");
    std::printf(" %-9s\n", "The rc file full path");
    return 0;
}
