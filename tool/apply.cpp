#include "tool/apply.h"

#include <string>

#include "src_header/ovassert.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "trace/debugtrace.h"

namespace ov {
namespace {

constexpr std::string_view kRcFileOption = "-rcfile";

}  // namespace

unsigned ErrorCodeOf(int nSetterResult) {
    switch (nSetterResult) {
    case SET_NOT_PERMITTED:
        return ERR_PROHIBITED;
    case SET_OUT_OF_RANGE:
        return ERR_OUT_OF_RANGE;
    default:
        return ERR_INVALID_OPTION;
    }
}

int WalkCommandPairs(int argc, char* const* argv, RcInfo* pRcInfo, Refusal* pRefusal) {
    OV_ASSERT(argv != nullptr && pRcInfo != nullptr && pRefusal != nullptr);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (argv[i] == kRcFileOption) {
            if (i == argc - 2) break;
            // The pair after "-rcfile" is taken as a setting, even when it is
            // another "-rcfile".
            i += 2;
            if (i + 1 >= argc) break;
        }
        const int nIndex = FindParamByOption(argv[i]);
        const int nResult = SetEntry(nIndex, argv[i + 1], pRcInfo, 1);
        DebugTrace("ApplyCommandParameters: index(%d) nRet(%d)\n", nIndex, nResult);
        if (nResult != SET_OK) {
            *pRefusal = {nResult, nIndex, argv[i], argv[i + 1]};
            return nResult;
        }
    }
    return SET_OK;
}

int FindParamByName(std::string_view name) {
    const std::string text(name);
    const int nIndex = FindParamByOption(text.c_str());
    return nIndex >= 0 ? nIndex : FindKey(name, g_RcInfo.pParams);
}

int ResetToDefaults(const std::vector<std::string_view>& names, RcInfo* pRcInfo, std::string_view* pUnknown) {
    OV_ASSERT(pRcInfo != nullptr && pUnknown != nullptr);
    const auto reset = [&](int i) {
        pRcInfo->pParams[i].nIndex = BuiltinParam(i).nIndex;
        pRcInfo->pParams[i].nValue = BuiltinParam(i).nValue;
    };
    if (names.empty()) {
        for (int i = 0; i < pRcInfo->nParamCount; ++i) reset(i);
        return SET_OK;
    }
    for (const std::string_view name : names) {
        const int nIndex = FindParamByName(name);
        if (nIndex < 0) {
            *pUnknown = name;
            return SET_NOT_FOUND;
        }
        reset(nIndex);
    }
    return SET_OK;
}

}  // namespace ov

int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo) {
    ov::Refusal refusal;
    const int nResult = ov::WalkCommandPairs(argc, argv, pRcInfo, &refusal);
    if (nResult == SET_OK) return 0;
    const std::string subject = std::string(refusal.pszOption) + ' ' + refusal.pszValue;
    return ov::Report(ov::ErrorCodeOf(nResult), subject.c_str());
}
