/*
 * Carries a change from the command line into the in-memory settings record; nothing here writes a
 * file. An update walks its pairs and a reset walks its names, and both stop at the first failure
 * and describe it in a Refusal. The update reports that refusal itself, while the reset leaves the
 * reporting to its caller. Entries changed before the failure stay changed in the record.
 */
#include "tool/apply.h"

#include <string>

#include "src_header/ovassert.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "tool/cmdline.h"
#include "trace/debugtrace.h"

namespace ov {

unsigned ErrorCodeOf(int nSetterResult) {
    switch (nSetterResult) {
    case SET_NOT_PERMITTED:
        return ERR_PROHIBITED;
    case SET_OUT_OF_RANGE:
        return ERR_OUT_OF_RANGE;
    // SET_NOT_FOUND has no case of its own and ends here.
    default:
        return ERR_INVALID_OPTION;
    }
}

int ReportRefusal(const Refusal& refusal) {
    // pszOption must be non-null here; only pszValue may be missing.
    std::string subject(refusal.pszOption);
    if (refusal.pszValue != nullptr) (subject += ' ') += refusal.pszValue;
    return Report(ErrorCodeOf(refusal.nResult), subject.c_str());
}

int FindParamByName(std::string_view name, const RcInfo* pRcInfo) {
    const int nIndex = FindOption(name, pRcInfo);
    // The option spelling wins; keys are tried only when no option matches.
    return nIndex >= 0 ? nIndex : FindKey(name, pRcInfo);
}

int ResetToDefaults(const std::vector<std::string_view>& names, RcInfo* pRcInfo, Refusal* pRefusal) {
    OV_ASSERT(pRcInfo != nullptr && pRefusal != nullptr);
    // Only the current choice and number are copied; the entry's other fields stay as loaded.
    const auto reset = [&](int i) {
        pRcInfo->pParams[i].nIndex = BuiltinParam(i).nIndex;
        pRcInfo->pParams[i].nValue = BuiltinParam(i).nValue;
    };
    if (names.empty()) {
        for (int i = 0; i < pRcInfo->nParamCount; ++i) reset(i);
        return SET_OK;
    }
    for (const std::string_view name : names) {
        const int nIndex = FindParamByName(name, pRcInfo);
        if (nIndex < 0) {
            // The names come from the command line: NUL-terminated.
            *pRefusal = {SET_NOT_FOUND, SET_NOT_FOUND, name.data(), nullptr};
            return SET_NOT_FOUND;
        }
        reset(nIndex);
    }
    return SET_OK;
}

}  // namespace ov

int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo, ov::Refusal* pRefusal) {
    OV_ASSERT(argv != nullptr && pRcInfo != nullptr);
    ov::Refusal refusal;
    const int nResult = ov::ForEachCommandPair(
        argc, argv, [](const char*) {},
        [&](const char* pszOption, const char* pszValue) {
            const int nIndex = ov::FindOption(pszOption, pRcInfo);
            const int nSet = ov::SetEntry(nIndex, pszValue, pRcInfo, 1);
            DebugTrace("ApplyCommandParameters: index(%d) nRet(%d)\n", nIndex, nSet);
            // Keeps pointers into argv, not copies, so a Refusal must not outlive the arguments.
            if (nSet != SET_OK) refusal = {nSet, nIndex, pszOption, pszValue};
            return nSet;
        });
    if (nResult == SET_OK) return 0;
    if (pRefusal != nullptr) *pRefusal = refusal;
    return ov::ReportRefusal(refusal);
}
