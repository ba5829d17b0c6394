// The capability file's reader.
#include "src_header/funcfile.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "src_header/fdutil.h"
#include "src_header/lines.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "src_header/text.h"
#include "trace/debugtrace.h"

namespace {

// Offset of the first c at or after pszFrom, measured from pszValue; 0 when
// there is none (an offset of 0 never follows the opening brace).
int OffsetOf(const char* pszValue, const char* pszFrom, char c) {
    const char* p = std::strchr(pszFrom, c);
    return p == nullptr ? 0 : static_cast<int>(p - pszValue);
}

}  // namespace

void EntrySelectList(RcParam* pParam, const char* pszValue) {
    OV_ASSERT(pParam != nullptr && pszValue != nullptr);
    if (pszValue[0] != '{') return;
    for (int j = 0; j < pParam->nCount; ++j) pParam->nEnable[j] = 0;

    // The list names the choices in table order, as a rule.
    int nNext = 0;
    const char* pszItem = pszValue + 1;
    for (;;) {
        const char* pszEnd = std::strchr(pszItem, ',');
        const bool bLast = pszEnd == nullptr;
        if (bLast) pszEnd = std::strchr(pszItem, '}');
        if (pszEnd == nullptr) return;
        const int j =
            ov::FindChoice(*pParam, std::string_view(pszItem, static_cast<std::size_t>(pszEnd - pszItem)), nNext);
        if (j >= 0) {
            pParam->nEnable[j] = 1;
            nNext = j + 1;
        }
        if (bLast) return;
        pszItem = pszEnd + 1;
    }
}

void EntrySelectRange(int nIndex, RcParam* pParam, const char* pszValue) {
    OV_ASSERT(pParam != nullptr && pszValue != nullptr);
    DebugTrace("EntrySelectRange: index(%d) param(%s)\n", nIndex, pszValue);
    if (pszValue[0] != '{') return;

    const int nTilde = OffsetOf(pszValue, pszValue + 1, '~');
    const int nQuote = nTilde == 0 ? 0 : OffsetOf(pszValue, pszValue + nTilde + 1, '"');
    if (pszValue[1] != '"' || nTilde == 0 || nQuote == 0) {
        DebugTrace("EntrySelectRange error: ([0]=%c) (~=%d) (\"=%d)\n", pszValue[1], nTilde, nQuote);
        return;
    }
    const std::string first(pszValue + 2, static_cast<std::size_t>(nTilde - 2));
    const std::string second(pszValue + nTilde + 1, static_cast<std::size_t>(nQuote - nTilde - 1));
    DebugTrace("EntrySelectRange: Min(%s) Max(%s)\n", first.c_str(), second.c_str());

    const int32_t a = ov::ParseDecimal32(first.c_str());
    const int32_t b = ov::ParseDecimal32(second.c_str());
    pParam->nMin = ov::Narrow16(a < b ? a : b);
    pParam->nMax = ov::Narrow16(a < b ? b : a);
}

namespace ov {

// Only the "[SelectionItem]" section counts. Its lines "key=value" set the
// permitted choices of a selection entry, or the bounds of a numerical one;
// keys of no entry, and lines without "=", are passed over.
Failure LoadFuncFd(int fd, RcInfo* pRcInfo) {
    OV_ASSERT(fd >= 0 && pRcInfo != nullptr);
    LineReader reader(fd);
    bool bInSection = false;
    int nNextKey = 0;  // the file lists the entries in table order, as a rule
    while (char* pszLine = reader.Next()) {
        if (pszLine[0] == '[') {
            bInSection = std::strcmp(pszLine, "[SelectionItem]") == 0;
            if (bInSection) DebugTrace("Section OK :%s\n", pszLine);
            continue;
        }
        char* pszEqual = std::strchr(pszLine, '=');
        if (!bInSection || pszEqual == nullptr) continue;
        *pszEqual = '\0';
        const char* pszValue = pszEqual + 1;
        const int nIndex = FindKey(pszLine, pRcInfo, nNextKey);
        if (nIndex >= 0) nNextKey = nIndex + 1;
        (void)ForEntryKind(
            nIndex, pRcInfo,
            [&](int i) {
                EntrySelectList(&pRcInfo->pParams[i], pszValue);
                return 0;
            },
            [&](int i) {
                EntrySelectRange(i, &pRcInfo->pParams[i], pszValue);
                return 0;
            });
    }
    // A read error must not pass for the end of the file: the permissions
    // read so far are not the model's.
    if (reader.Failed()) return FileFailure(Step::kRead, reader.Errno());
    return {};
}

Failure ReadFuncFile(const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const UniqueFd fd = OpenRegularFd(pszPath);
    if (!fd) return FileFailure(Step::kOpen);
    DebugTrace("LoadFuncFile: file(%s)\n", pszPath);
    return LoadFuncFd(fd.Get(), pRcInfo);
}

}  // namespace ov

// The C interface lets no exception out: a failed allocation is the
// module's own error, reported as every other is.
int LoadFuncFile(const char* pszPath, RcInfo* pRcInfo) try {
    return ov::Report(ov::ReadFuncFile(pszPath, pRcInfo), pszPath);
} catch (const std::bad_alloc&) {
    return ov::Report(ERR_NO_MEMORY, nullptr);
}
