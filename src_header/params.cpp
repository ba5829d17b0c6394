// Lookups and setters of the settings table.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/text.h"
#include "trace/debugtrace.h"

namespace {

// What the command line may give for a number: SET_OK, SET_NOT_FOUND for
// text that is not a whole decimal integer, SET_OUT_OF_RANGE for one outside
// 32 bits or outside the bounds. Stored files are read leniently instead:
// the driver's other programs wrote them and read them so.
int CheckCommandLineNumber(const char* pszText, const RcParam& param) {
    char* pszEnd = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // make a good number look out of range.
    errno = 0;
    const long long n = std::strtoll(pszText, &pszEnd, 10);
    // Tested before the range, so text with a tail counts as no number whatever its size: "12abc"
    // stops at "a", and "" converts nothing.
    if (pszEnd == pszText || *pszEnd != '\0') return SET_NOT_FOUND;
    if (errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return SET_OUT_OF_RANGE;
    return n < param.nMin || n > param.nMax ? SET_OUT_OF_RANGE : SET_OK;
}

}  // namespace

// Splits at the first "=", so "Media=a=b" gives the key "Media" and the value "a=b". Without "="
// it returns -2 and leaves pszValue untouched; with an unknown key the value has already been
// copied. pszValue needs room for everything after the "=" and its terminator.
int FindParamByKey(const char* pszLine, char* pszValue) {
    OV_ASSERT(pszLine != nullptr && pszValue != nullptr);
    const char* pszEqual = std::strchr(pszLine, '=');
    if (pszEqual == nullptr) return -2;
    std::memcpy(pszValue, pszEqual + 1, std::strlen(pszEqual + 1) + 1);
    return ov::FindKey(std::string_view(pszLine, static_cast<std::size_t>(pszEqual - pszLine)), &g_RcInfo);
}

int FindParamByOption(const char* pszOption) {
    OV_ASSERT(pszOption != nullptr);
    return ov::FindOption(pszOption, &g_RcInfo);
}

int GetParamType(int nIndex, const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    // Two upper limits: the record's own count and the fixed size of the table.
    if (nIndex < 0 || nIndex >= pRcInfo->nParamCount || nIndex >= RC_PARAM_COUNT) return PARAM_TYPE_INVALID;
    // The kind comes from the position alone; the static_asserts in paramtable.cpp tie these
    // positions to the entries without choices.
    if (nIndex >= ov::kFirstNumberIndex && nIndex <= ov::kLastNumberIndex) return PARAM_TYPE_NUMBER;
    return PARAM_TYPE_LIST;
}

namespace ov {

int SetEntry(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck) {
    return ForEntryKind(
        nIndex, pRcInfo, [&](int i) { return SelectChoice(i, value, pRcInfo, bCheck); },
        [&](int i) { return SetNumericalParam(i, value.data(), pRcInfo, bCheck); });
}

int SelectChoice(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck) {
    RcParam& param = pRcInfo->pParams[nIndex];
    const int j = FindChoice(param, value);
    if (j < 0) return SET_NOT_FOUND;
    // A refused choice also drops the current one (index -1), whereas an unknown name above leaves
    // it as it was.
    if (bCheck && param.nEnable[j] != 1) {
        param.nIndex = -1;
        return SET_NOT_PERMITTED;
    }
    param.nIndex = static_cast<int16_t>(j);
    return SET_OK;
}

}  // namespace ov

int SetSelectParam(int nIndex, const char* pszValue, RcInfo* pRcInfo, int bCheck) {
    OV_ASSERT(pRcInfo != nullptr && pszValue != nullptr);
    return ov::SelectChoice(nIndex, pszValue, pRcInfo, bCheck);
}

int SetNumericalParam(int nIndex, const char* pszText, RcInfo* pRcInfo, int bCheck) {
    OV_ASSERT(pRcInfo != nullptr && pszText != nullptr);
    RcParam& param = pRcInfo->pParams[nIndex];
    const int32_t nNumber = ov::ParseDecimal32(pszText);
    int nResult = SET_OK;
    if (bCheck) nResult = CheckCommandLineNumber(pszText, param);
    // Unchecked text is cut to 16 bits, so "70000" is stored as 4464 (70000 - 65536). A failed
    // check keeps the old value.
    if (nResult == SET_OK) param.nValue = ov::Narrow16(nNumber);
    DebugTrace("SetNumericalParam: check(%d) index(%d) val(%d) min(%d) max(%d) nResult(%d)\n", bCheck, nIndex, nNumber,
               param.nMin, param.nMax, nResult);
    return nResult;
}
