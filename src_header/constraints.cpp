// The constraint list: the built-in constraint strings and those added at
// run time, which the list owns.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "trace/debugtrace.h"

namespace {

// Keeps the record's constraint strings in one array: the first nBaseConstraints are built in, and
// those after them are heap copies the list frees. Adding trims the text, refuses duplicates and
// appends at nConstraints; freeing walks back from the end to the built-in ones. A refused text
// leaves the list unchanged.
constexpr std::size_t kMaxConstraintLength = 1024;

}  // namespace

void AddConstraint(const char* pszText, RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    const std::size_t nLength = pszText == nullptr ? 0 : std::strlen(pszText);
    // Null counts as length 0 and stops here, before strrchr. The limit applies to the untrimmed
    // text.
    if (nLength == 0 || nLength > kMaxConstraintLength) {
        DebugTrace("Invalid length of constraint string(%d).\n", static_cast<int>(nLength));
        return;
    }
    const char* pszLastClose = std::strrchr(pszText, '}');
    if (pszLastClose == nullptr) return;

    // Text after the last brace is dropped: "{A,B} x" has it at index 4, so 5 characters are kept.
    const auto nCopy = static_cast<std::size_t>(pszLastClose - pszText) + 1;
    std::unique_ptr<char, decltype(&std::free)> copy(static_cast<char*>(std::malloc(nCopy + 1)), &std::free);
    if (!copy) {
        DebugTrace("Insufficient Memory.\n");
        return;
    }
    std::memcpy(copy.get(), pszText, nCopy);
    copy.get()[nCopy] = '\0';

    // Compares the trimmed copy, so "{A} x" and "{A} y" count as duplicates.
    for (int i = 0; i < pRcInfo->nConstraints; ++i) {
        if (std::strcmp(pRcInfo->ppszConstraint[i], copy.get()) == 0) {
            DebugTrace("The constraint is already Added: %s\n", copy.get());
            return;
        }
    }
    if (pRcInfo->nConstraints >= RC_MAX_CONSTRAINTS) {
        DebugTrace("The constraint list is full(%d): %s\n", pRcInfo->nConstraints, copy.get());
        return;
    }
    // Ownership passes to the list only here; each earlier return frees the copy.
    pRcInfo->ppszConstraint[pRcInfo->nConstraints++] = copy.release();
}

void FreeConstraint(RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    while (pRcInfo->nConstraints > pRcInfo->nBaseConstraints) {
        --pRcInfo->nConstraints;
        // Added strings are the list's own heap copies.
        std::free(const_cast<char*>(pRcInfo->ppszConstraint[pRcInfo->nConstraints]));
        pRcInfo->ppszConstraint[pRcInfo->nConstraints] = nullptr;
    }
}
