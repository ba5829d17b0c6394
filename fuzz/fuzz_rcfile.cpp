// Any bytes as a settings file: read without a crash to 0 or the header's
// error; whatever reads without error, written back and read again, gives
// the same file: the normalised form is stable.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"

namespace {
void ResetWithPrinter() {
    ov::ResetRcInfo();
    std::strcpy(g_RcInfo.szPrinter, "fuzz");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetWithPrinter();
    int result = 0;
    {
        const ov::UniqueFd fd = ovfuzz::FileOf(data, size);
        result = ov::LoadRcFd(fd.Get(), &g_RcInfo).nCode;
    }
    ovfuzz::Check(result == 0 || result == ERR_PRINTER_NAME, "read, or its header refused");
    if (result != 0) return 0;
    ovfuzz::Check(std::strlen(g_RcInfo.szPrinter) < RC_NAME_SIZE, "printer name fits");

    const std::string first = ov::FormatRcFile(&g_RcInfo);
    ResetWithPrinter();
    {
        const ov::UniqueFd fd = ovfuzz::FileOf(reinterpret_cast<const uint8_t*>(first.data()), first.size());
        ovfuzz::Check(!ov::LoadRcFd(fd.Get(), &g_RcInfo), "written file reads back");
    }
    ovfuzz::Check(ov::FormatRcFile(&g_RcInfo) == first, "written file is stable");
    return 0;
}
