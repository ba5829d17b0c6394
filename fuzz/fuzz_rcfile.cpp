// Any bytes as a settings file. The reader ends as the line-by-line reading
// through the C interface does; whatever reads without error, written back
// and read again, gives the same file: the normalised form is stable.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tests/support/rc_oracle.h"

namespace {
void ResetWithPrinter() {
    ov::ResetRcInfo();
    std::strcpy(g_RcInfo.szPrinter, "fuzz");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetWithPrinter();
    const int expected = ovtest::OracleLoadRc({reinterpret_cast<const char*>(data), size}, &g_RcInfo);
    const std::string printer = g_RcInfo.szPrinter;
    const std::vector<RcParam> params(g_RcInfo.pParams, g_RcInfo.pParams + RC_PARAM_COUNT);
    ResetWithPrinter();
    int result = 0;
    {
        const ov::UniqueFd fd = ovfuzz::FileOf(data, size);
        result = ov::LoadRcFd(fd.Get(), "fuzz", &g_RcInfo);
    }
    ovfuzz::Check(result == expected, "reader result as line by line");
    ovfuzz::Check(printer == g_RcInfo.szPrinter, "printer name as line by line");
    for (std::size_t i = 0; i < params.size(); ++i) {
        ovfuzz::Check(params[i].nIndex == g_RcInfo.pParams[i].nIndex && params[i].nValue == g_RcInfo.pParams[i].nValue,
                      "entries as line by line");
    }
    if (result != 0) return 0;
    ovfuzz::Check(std::strlen(g_RcInfo.szPrinter) < RC_NAME_SIZE, "printer name fits");

    const std::string first = ov::FormatRcFile(&g_RcInfo);
    ResetWithPrinter();
    {
        const ov::UniqueFd fd = ovfuzz::FileOf(reinterpret_cast<const uint8_t*>(first.data()), first.size());
        ovfuzz::Check(ov::LoadRcFd(fd.Get(), "fuzz", &g_RcInfo) == 0, "written file reads back");
    }
    ovfuzz::Check(ov::FormatRcFile(&g_RcInfo) == first, "written file is stable");
    return 0;
}
