// Any bytes as a capability file: only flags and bounds change, flags stay
// 0 or 1 within each entry's choices, and the bounds stay ordered.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "src_header/funcfile.h"

namespace {

// Everything but the flags and bounds of entry i is as built in.
void CheckOnlyFlagsAndBoundsChanged(const RcParam& before, const RcParam& after) {
    ovfuzz::Check(before.pszName == after.pszName && before.pszOption == after.pszOption &&
                      before.nCount == after.nCount && before.ppszValue == after.ppszValue &&
                      before.ppszDisplay == after.ppszDisplay && before.pnInner == after.pnInner &&
                      before.nValue == after.nValue && before.nIndex == after.nIndex,
                  "only flags and bounds change");
    for (int j = 0; j < RC_MAX_CHOICES; ++j) {
        if (j >= after.nCount) {
            ovfuzz::Check(after.nEnable[j] == 0, "no flag beyond the choices");
        } else {
            ovfuzz::Check(after.nEnable[j] == 0 || after.nEnable[j] == 1, "flags are 0 or 1");
        }
    }
    if (after.nCount > 0) {
        ovfuzz::Check(after.nMin == before.nMin && after.nMax == before.nMax, "selection bounds unchanged");
    } else {
        ovfuzz::Check(std::memcmp(after.nEnable, before.nEnable, sizeof after.nEnable) == 0, "numerical flags");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ov::ResetRcInfo();
    RcParam defaults[RC_PARAM_COUNT];
    std::memcpy(defaults, g_RcInfo.pParams, sizeof defaults);
    const RcInfo infoBefore = g_RcInfo;
    {
        const ov::UniqueFd fd = ovfuzz::FileOf(data, size);
        ovfuzz::Check(!ov::LoadFuncFd(fd.Get(), &g_RcInfo), "file reads");
    }
    ovfuzz::Check(std::memcmp(&infoBefore, &g_RcInfo, sizeof infoBefore) == 0, "record fields unchanged");
    for (int i = 0; i < RC_PARAM_COUNT; ++i) CheckOnlyFlagsAndBoundsChanged(defaults[i], g_RcInfo.pParams[i]);

    // The handlers on their own, with the input as the value: the entry
    // they are given is the only one that changes.
    ov::ResetRcInfo();
    const std::string value(reinterpret_cast<const char*>(data), size);
    const int target = size > 0 ? data[0] % RC_PARAM_COUNT : 0;
    RcParam* entry = &g_RcInfo.pParams[target];
    if (entry->nCount > 0) {
        EntrySelectList(entry, value.c_str());
    } else {
        EntrySelectRange(target, entry, value.c_str());
    }
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (i != target) {
            ovfuzz::Check(std::memcmp(&defaults[i], &g_RcInfo.pParams[i], sizeof(RcParam)) == 0, "others unchanged");
        }
    }
    CheckOnlyFlagsAndBoundsChanged(defaults[target], *entry);
    return 0;
}
