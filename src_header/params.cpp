// Lookups and setters of the settings table.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/table.h"
#include "src_header/text.h"
#include "trace/debugtrace.h"

namespace {

// What the command line may give for a number: 0, -1 for text that is not
// a whole decimal integer, -3 for one outside 32 bits or outside the bounds.
// Stored files are read leniently instead, as they always were.
int CheckCommandLineNumber(const char* pszText, const RcParam& param) {
    char* pszEnd = nullptr;
    errno = 0;
    const long long n = std::strtoll(pszText, &pszEnd, 10);
    if (pszEnd == pszText || *pszEnd != '\0') return -1;
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return -3;
    return n < param.nMin || n > param.nMax ? -3 : 0;
}

}  // namespace

int FindParamByKey(const char* pszLine, char* pszValue) {
    OV_ASSERT(pszLine != nullptr && pszValue != nullptr);
    const char* pszEqual = std::strchr(pszLine, '=');
    if (pszEqual == nullptr) return -2;
    const char* pszText = pszEqual + 1;
    std::memcpy(pszValue, pszText, std::strlen(pszText) + 1);
    const std::string_view key(pszLine, static_cast<std::size_t>(pszEqual - pszLine));
    const int nIndex = ov::FindKey(key, g_RcInfo.pParams);
    return nIndex < g_RcInfo.nParamCount ? nIndex : -1;
}

int FindParamByOption(const char* pszOption) {
    OV_ASSERT(pszOption != nullptr);
    for (int i = 0; i < g_RcInfo.nParamCount; ++i) {
        const char* pszEntryOption = g_RcInfo.pParams[i].pszOption;
        if (pszEntryOption != nullptr && std::strcmp(pszEntryOption, pszOption) == 0) return i;
    }
    return -1;
}

int GetParamType(int nIndex, const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    if (nIndex < 0 || nIndex >= pRcInfo->nParamCount || nIndex > 26) return PARAM_TYPE_INVALID;
    if (nIndex >= ov::kFirstNumberIndex && nIndex <= ov::kLastNumberIndex) return PARAM_TYPE_NUMBER;
    return PARAM_TYPE_LIST;
}

int SetSelectParam(int nIndex, const char* pszValue, RcInfo* pRcInfo, int bCheck) {
    OV_ASSERT(pRcInfo != nullptr && pszValue != nullptr);
    RcParam& param = pRcInfo->pParams[nIndex];
    for (int j = 0; j < param.nCount; ++j) {
        if (std::strcmp(param.ppszValue[j], pszValue) != 0) continue;
        if (bCheck && param.nEnable[j] != 1) {
            param.nIndex = -1;
            return -2;
        }
        param.nIndex = static_cast<int16_t>(j);
        return 0;
    }
    return -1;
}

int SetNumericalParam(int nIndex, const char* pszText, RcInfo* pRcInfo, int bCheck) {
    OV_ASSERT(pRcInfo != nullptr && pszText != nullptr);
    RcParam& param = pRcInfo->pParams[nIndex];
    const int32_t nNumber = ov::ParseDecimal32(pszText);
    int nResult = 0;
    if (bCheck) nResult = CheckCommandLineNumber(pszText, param);
    if (nResult == 0) param.nValue = ov::Narrow16(nNumber);
    DebugTrace("SetNumericalParam: check(%d) index(%d) val(%d) min(%d) max(%d) nResult(%d)\n", bCheck, nIndex, nNumber,
               param.nMin, param.nMax, nResult);
    return nResult;
}
