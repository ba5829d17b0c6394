// Read-only queries on the settings record and the constraint list.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/text.h"
#include "trace/debugtrace.h"

namespace {

bool HasCurrentChoice(const RcParam& param) {
    return param.ppszValue != nullptr && param.nIndex >= 0 && param.nIndex < param.nCount;
}

// Copies text with a terminator when it fits. One character stays spare:
// callers of this interface size their buffers for that.
int CopyIfFits(std::string_view text, char* pszBuf, int nSize) {
    if (static_cast<int64_t>(text.size()) >= static_cast<int64_t>(nSize) - 1) {
        DebugTrace("ERROR: Insufficient buffer size.\n");
        return -1;
    }
    text.copy(pszBuf, text.size());
    pszBuf[text.size()] = '\0';
    return 0;
}

struct Range {
    int16_t low;
    int16_t high;
    bool Contains(int16_t n) const { return low <= n && n <= high; }
};

// An item "a", "a~b", "b~a" or "a~"; the "~" is overwritten.
Range ParseRangeItem(char* pszItem) {
    char* pszTilde = std::strchr(pszItem, '~');
    if (pszTilde != nullptr) *pszTilde = '\0';
    const int16_t first = ov::Narrow16(std::strtol(pszItem, nullptr, 10));
    if (pszTilde == nullptr || pszTilde[1] == '\0') return {first, first};
    const int16_t second = ov::Narrow16(std::strtol(pszTilde + 1, nullptr, 10));
    return first <= second ? Range{first, second} : Range{second, first};
}

// Walks the items of the brace list that opens at pszOpen and closes at
// pszClose. An item ends at the next ","; the last one, with no "," after
// it, at pszClose. An item that ended at a comma at or beyond pszClose is
// the last one looked at. Stops when match(begin, end) is true.
template <typename Match>
bool AnyItem(char* pszOpen, char* pszClose, Match match) {
    char* pszItem = pszOpen + 1;
    for (;;) {
        char* pszComma = std::strchr(pszItem, ',');
        char* pszEnd = pszComma != nullptr ? pszComma : pszClose;
        if (match(pszItem, pszEnd)) return true;
        if (pszComma == nullptr || pszComma >= pszClose) return false;
        pszItem = pszComma + 1;
    }
}

}  // namespace

int GetParamItemValue(int nIndex, const RcInfo* pRcInfo, char* pszBuf, int nSize) {
    OV_ASSERT(pRcInfo != nullptr);
    OV_ASSERT(pszBuf != nullptr);
    OV_ASSERT(nSize != 0);
    switch (GetParamType(nIndex, pRcInfo)) {
    case PARAM_TYPE_LIST: {
        const RcParam& param = pRcInfo->pParams[nIndex];
        if (param.ppszDisplay == nullptr || !HasCurrentChoice(param)) return -1;
        return CopyIfFits(param.ppszValue[param.nIndex], pszBuf, nSize);
    }
    case PARAM_TYPE_NUMBER: {
        const RcParam& param = pRcInfo->pParams[nIndex];
        if (param.nMin > param.nMax || param.nValue < param.nMin || param.nValue > param.nMax) return -1;
        char digits[8];
        const auto result = std::to_chars(digits, digits + sizeof digits, param.nValue);
        return CopyIfFits(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)), pszBuf, nSize);
    }
    default:
        return -1;
    }
}

uint16_t GetPjpInnerValue(int nIndex, const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    OV_ASSERT(nIndex >= 0 && nIndex < pRcInfo->nParamCount);
    const RcParam* pParam = &pRcInfo->pParams[nIndex];
    if (pParam->nIndex < 0) DebugTrace("ID(%d) index(%d)\n", nIndex, pParam->nIndex);
    OV_ASSERT(pParam->nIndex >= 0);
    OV_ASSERT(pParam->nIndex < pParam->nCount);
    return pParam->pnInner[pParam->nIndex];
}

const char* GetParamValueByName(const char* pszName, const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    if (pszName == nullptr) return nullptr;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (std::strcmp(param.pszName, pszName) != 0) continue;
        return HasCurrentChoice(param) ? param.ppszValue[param.nIndex] : nullptr;
    }
    return nullptr;
}

int IsValueInList(unsigned nKind, const char* pszValue, char* pszText) {
    if (pszValue == nullptr || pszText == nullptr) return 0;
    char* pszOpen = std::strchr(pszText, '{');
    char* pszClose = std::strchr(pszText, '}');
    if (pszOpen == nullptr || pszClose == nullptr || pszClose < pszOpen) return 0;

    if (nKind == 0 || nKind == 2) {
        const std::string_view value(pszValue);
        return AnyItem(pszOpen, pszClose,
                       [&](const char* pszBegin, const char* pszEnd) {
                           return std::string_view(pszBegin, static_cast<std::size_t>(pszEnd - pszBegin)) == value;
                       })
                   ? 1
                   : 0;
    }
    if (nKind == 1) {
        const int16_t value = ov::Narrow16(std::strtol(pszValue, nullptr, 10));
        return AnyItem(pszOpen, pszClose,
                       [&](char* pszBegin, char* pszEnd) {
                           *pszEnd = '\0';
                           return ParseRangeItem(pszBegin).Contains(value);
                       })
                   ? 1
                   : 0;
    }
    return 0;
}
