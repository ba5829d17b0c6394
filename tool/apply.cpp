/*
 * Changes the settings record in memory and turns a refused change into an error code.
 * ApplyCommandParameters splits argv into pairs, then looks up and sets them one by one; the first
 * refusal goes through ErrorCodeOf to the caller or, by way of RefusalFailure, to Report. Nothing
 * here writes the settings file, so saving is left to the caller.
 */
#include "tool/apply.h"

#include <optional>
#include <string>

#include "src_header/ovassert.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "tool/cmdline.h"
#include "tool/model_lists.h"
#include "trace/debugtrace.h"

namespace ov {

unsigned ErrorCodeOf(int nSetterResult) {
    switch (nSetterResult) {
    case SET_NOT_PERMITTED:
        return ERR_PROHIBITED;
    case SET_OUT_OF_RANGE:
        return ERR_OUT_OF_RANGE;
    default:
        // SET_NOT_FOUND ends here, and so would SET_OK: call this only with a refusal.
        return ERR_INVALID_OPTION;
    }
}

Failure RefusalFailure(const Refusal& refusal) {
    Failure failure = Failed(static_cast<int>(ErrorCodeOf(refusal.nResult)), Step::kPair);
    if (refusal.pszOption == nullptr) return failure;
    std::string subject(refusal.pszOption);
    if (refusal.pszValue != nullptr) (subject += ' ') += refusal.pszValue;
    failure.subject = std::move(subject);
    return failure;
}

int FindParamByName(std::string_view name, const RcInfo* pRcInfo) {
    const int nIndex = FindOption(name, pRcInfo);
    // Options are tried first, so a word that is both an option and a key means the option.
    return nIndex >= 0 ? nIndex : FindKey(name, pRcInfo);
}

void ResetToDefaults(const std::vector<int>& entries, RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    const auto reset = [&](int i) {
        OV_ASSERT(i >= 0 && i < pRcInfo->nParamCount);
        // Only the current choice and number are copied; the entry's permissions stay as the
        // record has them.
        pRcInfo->pParams[i].nIndex = BuiltinParam(i).nIndex;
        pRcInfo->pParams[i].nValue = BuiltinParam(i).nValue;
    };
    if (entries.empty()) {
        for (int i = 0; i < pRcInfo->nParamCount; ++i) reset(i);
        return;
    }
    for (const int i : entries) reset(i);
}

}  // namespace ov

int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo, ov::Refusal* pRefusal) {
    OV_ASSERT(argv != nullptr && pRcInfo != nullptr);
    std::optional<std::string> rcPath;
    const char* pszLone = nullptr;
    // A path given with -rcfile lands in rcPath and is not used here.
    const std::vector<ov::OptionValue> pairs = ov::ReadOptionPairs(argc, argv, 1, &rcPath, &pszLone);
    const auto refuse = [&](const ov::Refusal& why) {
        if (pRefusal != nullptr) {
            *pRefusal = why;
            return static_cast<int>(ov::ErrorCodeOf(why.nResult));
        }
        return ov::Report(ov::RefusalFailure(why));
    };
    // An option without its value: the command line is of the wrong shape,
    // and no pair of it counts.
    if (pszLone != nullptr) return refuse({SET_NOT_FOUND, SET_NOT_FOUND, nullptr, nullptr});
    for (const ov::OptionValue& pair : pairs) {
        const int nIndex = ov::FindOption(pair.option, pRcInfo);
        // The words come from argv: NUL-terminated.
        const int nSet = ov::SetEntry(nIndex, pair.value.data(), pRcInfo, 1);
        DebugTrace("ApplyCommandParameters: index(%d) nRet(%d)\n", nIndex, nSet);
        // Pairs set before the refused one stay in the record: if the second of three is refused,
        // the first remains applied and the third is never tried. The refusal's pointers lead into
        // argv, which must outlive it.
        if (nSet != SET_OK) return refuse({nSet, nIndex, pair.option.data(), pair.value.data()});
        // The setter takes only what the capability file permits, and that
        // every mode shows: a value the update writes is one --get returns.
        OV_ASSERT(ov::ShowsValue(*pRcInfo, nIndex));
    }
    return 0;
}
