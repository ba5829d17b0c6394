// The built-in table's positions and the record's internals, for the
// module, the tool and the tests. Not part of the C interface.
#ifndef OVPRINTCONF_TABLE_H
#define OVPRINTCONF_TABLE_H

#include <string_view>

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

// Whether the entries of pRcInfo show the built-in table's names, options
// and choices (their settings, flags and bounds may differ): text formatted
// from the table at build time then describes them.
bool HasBuiltinNames(const RcInfo* pRcInfo) noexcept;

// Puts g_RcInfo back into its built-in state: names cleared, defaults,
// flags and bounds restored, added constraint strings released.
void ResetRcInfo() noexcept;

}  // namespace ov

#endif  // OVPRINTCONF_TABLE_H
