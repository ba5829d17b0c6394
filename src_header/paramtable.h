// The built-in table's positions and the record's internals, for the
// module, the tool and the tests. Not part of the C interface.
#ifndef OVPRINTCONF_PARAMTABLE_H
#define OVPRINTCONF_PARAMTABLE_H

#include <cstddef>
#include <string_view>

#include "src_header/ovfiletool.h"

namespace ov {

// Positions in the table (checked beside it): the numerical entries, and
// the resolution entry, which the settings file follows with a derived line.
inline constexpr int kFirstNumberIndex = 21;  // Brightness
inline constexpr int kLastNumberIndex = 25;   // BlueKey
inline constexpr int kResolutionIndex = 1;    // BResolution

// The index of the entry of the record whose key is key (keys are
// unique), or SET_NOT_FOUND. The search starts at nFrom: a reader of a
// file written in table order starts after the entry it found last, and
// finds the next at once.
int FindKey(std::string_view key, const RcInfo* pRcInfo, int nFrom = 0) noexcept;

// The index of the first entry of the record whose option is option, or
// SET_NOT_FOUND.
int FindOption(std::string_view option, const RcInfo* pRcInfo) noexcept;

// Entry i of the built-in table as the program starts: its default choice
// or value, its pre-permitted choices and its bounds.
const RcParam& BuiltinParam(int i) noexcept;
// Every key, option, value and display name of the built-in table is
// printable ASCII without quote or backslash (checked at compile time):
// outputs, JSON included, copy them as they are.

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

// The choice of param named exactly value (value names are unique), or
// SET_NOT_FOUND; the search starts at nFrom, as FindKey's does.
int FindChoice(const RcParam& param, std::string_view value, int nFrom = 0) noexcept;

// Sets entry nIndex from value (NUL-terminated at its end) with the setter
// of its kind (checks on or off): a setter result.
int SetEntry(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck);

// SetSelectParam on a value whose length is known.
int SelectChoice(int nIndex, std::string_view value, RcInfo* pRcInfo, int bCheck);

// Puts g_RcInfo back into its built-in state: names cleared, defaults,
// flags and bounds restored, added constraint strings released.
void ResetRcInfo() noexcept;

}  // namespace ov

#endif  // OVPRINTCONF_PARAMTABLE_H
