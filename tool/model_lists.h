// What the tool shows and takes of a model: the two model lists (printers
// without a paper-source option, printers without a second tray), and the
// one rule every mode but the listing follows where the lists and the
// capability file disagree.
#ifndef OVPRINTCONF_TOOL_MODEL_LISTS_H
#define OVPRINTCONF_TOOL_MODEL_LISTS_H

#include <algorithm>
#include <array>
#include <string_view>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/text.h"

namespace ov {

inline constexpr std::array<std::string_view, 8> kNoPaperSource = {"tk101", "tk102", "tk103", "tk104",
                                                                   "tk105", "tk106", "tk107", "tk108"};
inline constexpr std::array<std::string_view, 10> kNoTray2 = {"tk201", "tk202", "tk203", "tk204", "tk205",
                                                              "tk206", "tk207", "tk208", "tk209", "tk210"};

// What the lists leave out for a printer.
enum class Hidden { kNothing = 0, kPaperSource = 1, kTray2 = 2 };

constexpr Hidden HiddenFor(std::string_view printer) {
    if (std::find(kNoPaperSource.begin(), kNoPaperSource.end(), printer) != kNoPaperSource.end()) {
        return Hidden::kPaperSource;
    }
    if (std::find(kNoTray2.begin(), kNoTray2.end(), printer) != kNoTray2.end()) return Hidden::kTray2;
    return Hidden::kNothing;
}

// The lists alone, as the listing applies them: it shows the built-in
// table, whatever the capability file permits.
constexpr bool ListsShowEntry(Hidden hidden, const RcParam& param) {
    return hidden != Hidden::kPaperSource || !NameEquals("-feed", param.pszOption);
}

constexpr bool ListsShowChoice(Hidden hidden, const RcParam& param, int j) {
    return hidden != Hidden::kTray2 || !NameEquals("Tray2", param.ppszValue[j]);
}

// The rule of every other mode (the update, --get, --choices, --reset,
// --show, --json, the completion and the hints): the capability file wins.
// It is what the driver's other programs obey, so a choice it permits takes
// effect whatever the lists say; the lists hide only what it does not
// permit. A choice is shown when the capability file permits it or the
// lists do not hide it; an option is shown when the lists do not hide it or
// the capability file permits one of its choices. An update takes only
// permitted choices, so whatever it writes is shown and read back. The
// lists follow the model the program serves, not the settings file's
// header.
inline bool ShowsChoice(const RcInfo& info, int i, int j) {
    const RcParam& param = info.pParams[i];
    OV_ASSERT(j >= 0 && j < param.nCount);
    return param.nEnable[j] == 1 || ListsShowChoice(HiddenFor(info.szModel), param, j);
}

inline bool ShowsEntry(const RcInfo& info, int i) {
    const RcParam& param = info.pParams[i];
    if (ListsShowEntry(HiddenFor(info.szModel), param)) return true;
    return std::any_of(param.nEnable, param.nEnable + param.nCount, [](int16_t n) { return n == 1; });
}

// Whether every mode shows the current value of entry i: its option, and
// for a selection its current choice.
inline bool ShowsValue(const RcInfo& info, int i) {
    const RcParam& param = info.pParams[i];
    return ShowsEntry(info, i) && (param.nCount == 0 || ShowsChoice(info, i, param.nIndex));
}

// Whether the model would take the current value of entry i: a choice the
// capability file permits, or a number within its bounds. A settings file
// that another program wrote may hold either kind of value the model
// refuses; every reading mode marks it "not permitted".
inline bool ValuePermitted(const RcInfo& info, int i) {
    const RcParam& param = info.pParams[i];
    if (param.nCount == 0) return param.nValue >= param.nMin && param.nValue <= param.nMax;
    OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
    return param.nEnable[param.nIndex] == 1;
}

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODEL_LISTS_H
