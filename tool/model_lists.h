// The two model lists: printers without a paper-source option, and printers
// without a second tray. The listing, --show and --json leave those out.
#ifndef OVPRINTCONF_TOOL_MODEL_LISTS_H
#define OVPRINTCONF_TOOL_MODEL_LISTS_H

#include <algorithm>
#include <array>
#include <string_view>

#include "src_header/ovfiletool.h"
#include "src_header/text.h"

namespace ov {

inline constexpr std::array<std::string_view, 8> kNoPaperSource = {"tk101", "tk102", "tk103", "tk104",
                                                                   "tk105", "tk106", "tk107", "tk108"};
inline constexpr std::array<std::string_view, 10> kNoTray2 = {"tk201", "tk202", "tk203", "tk204", "tk205",
                                                              "tk206", "tk207", "tk208", "tk209", "tk210"};

// What a printer's listing leaves out.
enum class Hidden { kNothing = 0, kPaperSource = 1, kTray2 = 2 };

constexpr Hidden HiddenFor(std::string_view printer) {
    if (std::find(kNoPaperSource.begin(), kNoPaperSource.end(), printer) != kNoPaperSource.end()) {
        return Hidden::kPaperSource;
    }
    if (std::find(kNoTray2.begin(), kNoTray2.end(), printer) != kNoTray2.end()) return Hidden::kTray2;
    return Hidden::kNothing;
}

constexpr bool ShowsEntry(Hidden hidden, const RcParam& param) {
    return hidden != Hidden::kPaperSource || !NameEquals("-feed", param.pszOption);
}

constexpr bool ShowsChoice(Hidden hidden, const RcParam& param, int j) {
    return hidden != Hidden::kTray2 || !NameEquals("Tray2", param.ppszValue[j]);
}

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODEL_LISTS_H
