// The built-in table's positions and the record's internals, for the
// module, the tool and the tests. Not part of the C interface.
#ifndef OVPRINTCONF_PARAMTABLE_H
#define OVPRINTCONF_PARAMTABLE_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

#include "src_header/ovfiletool.h"

namespace ov {

// Positions in the table (checked beside it): the numerical entries, and
// the resolution entry, which the settings file follows with a derived line.
inline constexpr int kFirstNumberIndex = 21;  // Brightness
inline constexpr int kLastNumberIndex = 25;   // BlueKey
inline constexpr int kResolutionIndex = 1;    // BResolution

// The index of the entry of pParams (laid out as the built-in table, whose
// keys never change) whose key is key, or -1.
int FindKey(std::string_view key, const RcParam* pParams) noexcept;

// Entry i of the built-in table as the program starts: its default choice
// or value, its pre-permitted choices and its bounds.
const RcParam& BuiltinParam(int i) noexcept;
// Every key, option, value and display name of the built-in table is
// printable ASCII without quote or backslash (checked at compile time):
// outputs, JSON included, copy them as they are.

// The output texts of the choices of one built-in choice table, formatted
// at compile time: choice j's line of the listing, and its JSON object with a
// comma before it, permitted or not.
struct ChoiceTexts {
    const char* const* ppszValue;    // the table's value and display names,
    const char* const* ppszDisplay;  // which an entry must point to
    int nCount;
    const char* pListing;
    const uint16_t* pnListingEnd;
    const char* pJsonTrue;
    const uint16_t* pnJsonTrueEnd;
    const char* pJsonFalse;
    const uint16_t* pnJsonFalseEnd;
    std::string_view ListingLine(int j) const noexcept { return Piece(pListing, pnListingEnd, j); }
    // ",{"value":...,"permitted":true}" (or false).
    std::string_view JsonObject(int j, bool bPermitted) const noexcept {
        return bPermitted ? Piece(pJsonTrue, pnJsonTrueEnd, j) : Piece(pJsonFalse, pnJsonFalseEnd, j);
    }

private:
    static std::string_view Piece(const char* pText, const uint16_t* pnEnd, int j) noexcept {
        const std::size_t nStart = j == 0 ? 0 : pnEnd[j - 1];
        return {pText + nStart, pnEnd[j] - nStart};
    }
};

// The texts of param's choices when they are the built-in table's own (as
// they always are in the tool), else null.
const ChoiceTexts* BuiltinChoiceTexts(const RcParam& param) noexcept;

// The one home of "find the entry, then act by its kind": calls
// onList(nIndex) for a selection entry, onNumber(nIndex) for a numerical
// one, and returns their result; SET_NOT_FOUND for an index of no entry.
template <typename OnList, typename OnNumber>
int ForEntryKind(int nIndex, const RcInfo* pRcInfo, OnList&& onList, OnNumber&& onNumber) {
    switch (GetParamType(nIndex, pRcInfo)) {
    case PARAM_TYPE_LIST:
        return onList(nIndex);
    case PARAM_TYPE_NUMBER:
        return onNumber(nIndex);
    default:
        return SET_NOT_FOUND;
    }
}

// The first choice of entry i (of parameter param) named exactly value, or
// SET_NOT_FOUND.
int FindChoice(int i, const RcParam& param, std::string_view value) noexcept;

// Sets entry nIndex from value (NUL-terminated at its end) with the setter
// of its kind (checks on or off): a setter result.
int SetEntry(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck);

// SetSelectParam on a value whose length is known.
int SelectChoice(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck);

// FindParamByKey without the copy: the entry the key of a file line (NUL-
// terminated at its end, its first "=" at nEqual, or nEqual its length)
// names (-2 without "=", SET_NOT_FOUND for a key of no entry), and in
// *ppszValue the text after the "=" (null without one).
int SplitKeyedLine(std::string_view line, std::size_t nEqual, const char** ppszValue);

// Splits a file line at its first "=" and acts on the entry its key names,
// as ForEntryKind does, with the text after it; lines of an unknown key or
// without "=" give SET_NOT_FOUND.
template <typename OnList, typename OnNumber>
int ForKeyedLine(std::string_view line, std::size_t nEqual, const RcInfo* pRcInfo, OnList&& onList,
                 OnNumber&& onNumber) {
    const char* pszValue = nullptr;
    const int nIndex = SplitKeyedLine(line, nEqual, &pszValue);
    return ForEntryKind(
        nIndex, pRcInfo, [&](int i) { return onList(i, pszValue); }, [&](int i) { return onNumber(i, pszValue); });
}

// Puts g_RcInfo back into its built-in state: names cleared, defaults,
// flags and bounds restored, added constraint strings released.
void ResetRcInfo() noexcept;

}  // namespace ov

#endif  // OVPRINTCONF_PARAMTABLE_H
