// The built-in parameter table and the one settings record.
//
// Everything here is constant data: the record is constant-initialised, so
// the program needs no start-up code to build it, and the static_asserts
// below check the table's shape at compile time.
#include "src_header/paramtable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "src_header/ovfiletool.h"
#include "src_header/text.h"

namespace {

// Turns short lists of choices into the settings record that the lookups and setters work on.
// Columns splits a list into parallel arrays, Selection wraps those in an entry, Numerical makes
// an entry without choices, and kDefaultParams collects the entries for the static_asserts to
// check. g_params is the writable copy that g_RcInfo points to, while kDefaultParams stays
// unchanged for BuiltinParam to read and ResetRcInfo to copy back. An entry is known by its
// position, which also decides its kind, so the order of the table matters.
struct Choice {
    const char* value;
    const char* display;
    uint16_t inner;
};

// A row's position is the choice index kept in nIndex; the inner code is separate and follows no
// order. "PlainDuplex" is index 0 with code 9, "Plain" is index 1 with code 0.
constexpr Choice kMedia[] = {
    {"PlainDuplex", "Plain Duplex Paper", 9},
    {"Plain", "Plain Paper", 0},
    {"Inkjet", "Inkjet Paper", 1},
    {"OrvaneGlossyR", "Orvane GP30 Photo Paper", 8},
    {"OrvaneMP20Matte", "Orvane MP20 Matte Paper", 12},
    {"Glossy", "Other Photo Paper", 2},
    {"PrintableDisc", "Printable Disc", 10},
    {"InkjetHagakiAtena", "Inkjet HagakiAtena", 14},
    {"InkjetHagakiUra", "Inkjet HagakiUra", 13},
    {"GlossyHagakiUra", "Glossy HagakiUra", 15},
    {"GlossyHagakiAtena", "Glossy HagakiAtena", 16},
    {"PlainHagakiUra", "Plain HagakiUra", 17},
    {"PlainHagakiAtena", "Plain HagakiAtena", 18},
    {"GlossyVolumeUp", "FUJIFILM Kassai Shashinshiage Pro", 19},
};

// The inner code also decides the derived "OVResolution" line.
constexpr Choice kResolution[] = {
    {"PlainFast", "Plain Fast", 0},
    {"PlainNormal", "Plain Normal", 1},
    {"DiscSlow", "Disc Slow Drying", 2},
    {"DiscNormal", "Disc Normal", 3},
    {"Fast", "Fast", 4},
    {"Normal", "Normal", 5},
    {"High", "High", 6},
    {"Best", "Best", 5},
    {"Fine", "Fine", 4},
};

// Shared by several entries. They point to the same columns, but each has its own nIndex and
// nEnable, so switching one leaves the others alone.
constexpr Choice kOffOn[] = {{"OFF", "Off", 0}, {"ON", "On", 1}};

// Inner codes may repeat: "A4" and "OvA4_B" both carry 9, so a code cannot be turned back into a
// choice. A new row also changes the count asserted below the table.
constexpr Choice kPaperType[] = {
    {"A3", "A3", 8},
    {"OvA3_B_S", "A3 (Borderless)", 290},
    {"B4_S", "JB4", 12},
    {"Tabloid_S", "Tabloid", 3},
    {"OvLedger_B_B", "Tabloid (Borderless)", 285},
    {"A4", "A4", 9},
    {"OvA4_B", "A4 (Borderless)", 9},
    {"Letter", "Letter", 1},
    {"OvLetter_B", "US Letter (Borderless)", 1},
    {"Legal", "Legal", 4},
    {"Folio", "Folio", 14},
    {"Executive", "Executive", 7},
    {"B5", "JIS B5", 13},
    {"A5", "A5", 11},
    {"A6", "A6", 70},
    {"OvA6_B", "A6 (Borderless)", 70},
    {"OvPostC4x6_S", "4 x 6 in", 265},
    {"OvPostC4x6_B", "4 x 6 (Borderless)", 265},
    {"OvIndexC5x8_S", "5 x 8 in", 266},
    {"OvIndexC5x8_B", "5 x 8 in (Borderless)", 266},
    {"OvPhotoL_S", "3.5 x 5 in", 272},
    {"OvPhotoL_B", "3.5 x 5 in (Borderless)", 272},
    {"OvPhoto2L_S", "5 x 7 in", 273},
    {"OvPhoto2L_B", "5 x 7 in (Borderless)", 273},
    {"Postcard", "Postcard 1", 43},
    {"OvHagaki_B", "Postcard 1 (Borderless)", 43},
    {"DoublePostcardRotated", "Postcard 2 (Double)", 82},
    {"EnvC5", "C5 Envelope", 28},
    {"EnvDL", "DL Envelope", 27},
    {"Env10", "Com-10", 20},
    {"EnvMonarch", "Monarch", 37},
    {"EnvC6", "C6 Envelope", 261},
    {"EnvYou4", "Y4 Envelope", 91},
    {"EnvChou3", "N3 Envelope", 73},
    {"EnvChou4", "N4 Envelope", 74},
    {"EnvYou2", "Y2 Envelope", 306},
    {"EnvKaku2", "K2 Envelope", 71},
    {"Ov12cmDisc_B", "12 cm Disc", 308},
    {"B6", "JIS B6", 88},
    {"195x270mm", "16K(195x270mm)", 268},
    {"MexicanLegal", "Mexico Legal", 309},
    {"IndiaLegal", "India Legal", 310},
};

constexpr Choice kPaperThick[] = {{"Regular", "Regular", 0}, {"Thick", "Thick", 2}, {"Env", "Envelope", 4}};

constexpr Choice kPaperSource[] = {
    {"AutoSelect", "Auto Select", 0}, {"Tray1", "Tray1", 1}, {"Tray2", "Tray2", 2}, {"MPTray", "MP Tray", 3}};

constexpr Choice kColorOrMono[] = {{"Color", "Color", 0}, {"Mono", "Grayscale", 1}};

constexpr Choice kColorMatch[] = {{"Natural", "Natural", 1}, {"Vivid", "Vivid", 2}, {"None", "None", 0}};

constexpr Choice kJpegPrinting[] = {{"Recommended", "Recommended Setting", 2},
                                    {"QualityPrior", "Improved Print Quality", 0},
                                    {"SpeedPrior", "Improved Print Speed", 3}};

constexpr Choice kHalfTone[] = {{"Diffusion", "Diffusion", 1}, {"Dither", "Dither", 0}};

constexpr Choice kDuplex[] = {
    {"None", "Off", 0}, {"DuplexNoTumble", "Long-Edge Binding", 1}, {"DuplexTumble", "Short-Edge Binding", 2}};

constexpr Choice kDuplexMode[] = {{"Normal", "Normal", 0},
                                  {"Duplex1", "Duplex 1 (Slower print speed)", 1},
                                  {"Duplex2", "Duplex 2 (Slower print speed & less ink)", 2}};

constexpr Choice kSmudge[] = {{"OFF", "Off", 0}, {"LOW", "Low", 1}, {"HIGH", "High", 2}};

// Not kOffOn, because the display names here are in capitals and display names are part of the
// table.
constexpr Choice kLog[] = {{"OFF", "OFF", 0}, {"ON", "ON", 1}};

// RcParam wants each column of a choice table as an array of its own.
template <const auto& kChoices>
struct Columns {
    static constexpr std::size_t kCount = std::size(kChoices);
    // Built at compile time into static storage, so the pointer that Selection takes from data()
    // stays valid for the whole run.
    static constexpr auto kValues = [] {
        std::array<const char*, kCount> a{};
        for (std::size_t i = 0; i < kCount; ++i) a[i] = kChoices[i].value;
        return a;
    }();
    static constexpr auto kDisplays = [] {
        std::array<const char*, kCount> a{};
        for (std::size_t i = 0; i < kCount; ++i) a[i] = kChoices[i].display;
        return a;
    }();
    // Same row order as kValues and kDisplays, so one nIndex picks the value, the display name and
    // the code of a choice.
    static constexpr auto kInner = [] {
        std::array<uint16_t, kCount> a{};
        for (std::size_t i = 0; i < kCount; ++i) a[i] = kChoices[i].inner;
        return a;
    }();
    // An empty list would also pass for a numerical entry, which TableIsWellFormed recognises by a
    // count of 0.
    static_assert(kCount > 0 && kCount <= RC_MAX_CHOICES, "an entry has 1 to 50 choices");
};

// Builds a selection entry whose columns are shared constants and whose current index and
// permission flags are its own. prePermitted sets the flag of all its choices at once.
template <const auto& kChoices>
constexpr RcParam Selection(const char* key, const char* option, std::string_view defaultValue, bool prePermitted) {
    using C = Columns<kChoices>;
    RcParam p{};
    p.pszName = key;
    p.pszOption = option;
    p.nCount = static_cast<int16_t>(C::kCount);
    p.ppszDisplay = C::kDisplays.data();
    p.ppszValue = C::kValues.data();
    p.pnInner = C::kInner.data();
    // Stays -1 if defaultValue matches no choice, which EveryDefaultIsAChoice then turns into a
    // build error.
    p.nIndex = -1;
    for (std::size_t i = 0; i < C::kCount; ++i) {
        p.nEnable[i] = prePermitted ? 1 : 0;
        // The first match wins, and the loop runs on because the remaining flags still need
        // setting. For BResolution, "PlainNormal" gives index 1.
        if (p.nIndex < 0 && defaultValue == C::kValues[i]) p.nIndex = static_cast<int16_t>(i);
    }
    return p;
}

// Leaves nCount at 0, the mark of a numerical entry in the checks below, and nIndex at -1 because
// there is no choice to point to.
constexpr RcParam Numerical(const char* key, const char* option) {
    RcParam p{};
    p.pszName = key;
    p.pszOption = option;
    p.nIndex = -1;
    return p;
}

// The order is part of the interface: kResolutionIndex, kFirstNumberIndex and kLastNumberIndex are
// positions in this list. With false as the last argument an entry starts with its default
// selected but no choice permitted, so a checked SelectChoice answers SET_NOT_PERMITTED until a
// flag is set to 1. The duplex entries and the Dx and Sx smudge entries start with all choices
// permitted.
constexpr std::array<RcParam, RC_PARAM_COUNT> kDefaultParams = {
    Selection<kMedia>("Media", "-md", "PlainDuplex", false),
    Selection<kResolution>("BResolution", "-reso", "PlainNormal", false),
    Selection<kOffOn>("BiDirPrint", "-bidir", "ON", false),
    Selection<kPaperType>("PaperType", "-pt", "A3", false),
    Selection<kPaperThick>("PaperThick", "-thick", "Regular", false),
    Selection<kPaperSource>("PaperSource", "-feed", "AutoSelect", false),
    Selection<kColorOrMono>("ColorOrMono", "-corm", "Mono", false),
    Selection<kColorMatch>("ColorMatch", "-cm", "Natural", false),
    Selection<kJpegPrinting>("JpegPrinting", "-jpeg", "Recommended", false),
    Selection<kHalfTone>("HalfTone", "-ht", "Diffusion", false),
    Selection<kOffOn>("ColorEnhance", "-ce", "OFF", false),
    Selection<kOffOn>("SlowDrying", "-sd", "OFF", false),
    Selection<kOffOn>("OVVertLineAlignOther", "-vlother", "OFF", false),
    Selection<kOffOn>("OVVertLineAlignA4Letter", "-vla4letter", "OFF", false),
    Selection<kOffOn>("OVVertLineAlignA3B4Ledger", "-vla3b4ledger", "OFF", false),
    Selection<kOffOn>("OVMirror", "-mirro", "OFF", false),
    Selection<kDuplex>("Duplex", "-duplex", "None", true),
    Selection<kDuplexMode>("OVDuplexMode", "-duplexmode", "Normal", true),
    Selection<kSmudge>("OVReduceSmudgeDx", "-gdx", "OFF", true),
    Selection<kSmudge>("OVReduceSmudgeSx", "-gsx", "OFF", true),
    Selection<kOffOn>("OVReduceSmudgeGP", "-ggp", "OFF", false),
    Numerical("Brightness", "-brit"),
    Numerical("Contrast", "-cont"),
    Numerical("RedKey", "-red"),
    Numerical("GreenKey", "-green"),
    Numerical("BlueKey", "-blue"),
    Selection<kLog>("Log", "-log", "OFF", false),
};

// FindChoice returns the first match, so a second choice of the same name could never be selected.
// An entry without choices passes.
constexpr bool ValueNamesAreUnique(const RcParam& p) {
    for (int i = 0; i < p.nCount; ++i)
        for (int j = i + 1; j < p.nCount; ++j)
            if (std::string_view(p.ppszValue[i]) == p.ppszValue[j]) return false;
    return true;
}

constexpr bool TableIsWellFormed() {
    for (std::size_t i = 0; i < kDefaultParams.size(); ++i) {
        const RcParam& p = kDefaultParams[i];
        const bool numerical =
            static_cast<int>(i) >= ov::kFirstNumberIndex && static_cast<int>(i) <= ov::kLastNumberIndex;
        // Fails both ways: a numerical position with choices, or a selection position without
        // them. GetParamType looks at the position alone and would misjudge either.
        if (numerical != (p.nCount == 0)) return false;
        if (!ValueNamesAreUnique(p)) return false;
        // Comparing with earlier entries is enough to cover each pair once. FindKey and FindOption
        // stop at the first match, so a duplicate would hide the later entry.
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(kDefaultParams[j].pszName) == p.pszName) return false;
            if (std::string_view(kDefaultParams[j].pszOption) == p.pszOption) return false;
        }
    }
    return true;
}

// Adding or removing an entry means changing this number together with RC_PARAM_COUNT, and the
// position constants if the entry stands before or among the numerical ones.
static_assert(kDefaultParams.size() == 27);
// Looks at the neighbour too: entry 20 must have choices, so the numerical block cannot start
// earlier than 21.
static_assert(std::string_view(kDefaultParams[ov::kFirstNumberIndex].pszName) == "Brightness" &&
                  kDefaultParams[ov::kFirstNumberIndex - 1].nCount > 0,
              "the numerical entries start at Brightness");
// Likewise at the other end, where entry 26, "Log", must be a selection again.
static_assert(std::string_view(kDefaultParams[ov::kLastNumberIndex].pszName) == "BlueKey" &&
                  kDefaultParams[ov::kLastNumberIndex + 1].nCount > 0,
              "the numerical entries end at BlueKey");
static_assert(std::string_view(kDefaultParams[ov::kResolutionIndex].pszName) == "BResolution",
              "the derived OVResolution line stands before BResolution");
static_assert(TableIsWellFormed(), "kinds by position, unique keys, options and value names");
static_assert(Columns<kPaperType>::kCount == 42, "the largest entry");

// Numerical entries pass by their count of 0, since their nIndex is -1 by design.
constexpr bool EveryDefaultIsAChoice() {
    return std::ranges::all_of(kDefaultParams, [](const RcParam& p) { return p.nCount == 0 || p.nIndex >= 0; });
}
static_assert(EveryDefaultIsAChoice(), "each selection entry's default names one of its choices");

// Printable ASCII without quote or backslash: the outputs copy the table's
// own strings as they are, with no escaping and no check at run time.
constexpr bool IsPlainText(std::string_view text) {
    // Bytes above 0x7F fail whether char is signed or not: as negative numbers they are below
    // 0x20, as positive ones above 0x7E.
    return std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; });
}
constexpr bool TableIsPlainText() {
    for (const RcParam& p : kDefaultParams) {
        if (!IsPlainText(p.pszName) || !IsPlainText(p.pszOption)) return false;
        for (int j = 0; j < p.nCount; ++j) {
            if (!IsPlainText(p.ppszValue[j]) || !IsPlainText(p.ppszDisplay[j])) return false;
        }
    }
    return true;
}
static_assert(TableIsPlainText(), "keys, options, value and display names are plain printable ASCII");

constexpr const char* kBuiltinConstraint0 =
    "PaperType={A4_B,Letter_B,A6_B,Photo_B,IndexCard_B,PhotoL_B,Photo2L_B,Hagaki_B}"
    "*RResolution={300,600,750,1200,1200x2400}";
constexpr const char* kBuiltinConstraint1 =
    "PaperType={A4_B,Letter_B,A6_B,Photo_B,IndexCard_B,PhotoL_B,Photo2L_B,Hagaki_B}"
    "*Media={PlainPaper,InkjetPaper,GlossyPaper,SlowDryingPaper}";

// The setters change this copy. Its name and column pointers still lead to the constants above, so
// copying an entry copies no text.
constinit std::array<RcParam, RC_PARAM_COUNT> g_params = kDefaultParams;
// The slots after these two start as null pointers. The number of strings given here must agree
// with the two counts of 2 in InitialRcInfo.
constinit std::array<const char*, RC_MAX_CONSTRAINTS> g_constraintSlots = {kBuiltinConstraint0, kBuiltinConstraint1};

// Serves both the static initialisation and ResetRcInfo, so the two cannot drift apart. It stores
// the addresses of g_params and g_constraintSlots and does not touch their contents.
constexpr RcInfo InitialRcInfo() noexcept {
    return RcInfo{
        .szModel = {},
        .szPrinter = {},
        .nParamCount = RC_PARAM_COUNT,
        .pParams = g_params.data(),
        .nBaseConstraints = 2,
        .nConstraints = 2,
        .ppszConstraint = g_constraintSlots.data(),
    };
}

}  // namespace

constinit RcInfo g_RcInfo = InitialRcInfo();

namespace ov {

namespace {

// The first i of [0, nCount) from nFrom on, round to nFrom again, for
// which matches(i) holds; SET_NOT_FOUND for none. With unique names, the
// one match wherever the search starts.
template <typename Matches>
int FindFrom(int nCount, int nFrom, Matches matches) noexcept {
    if (nFrom < 0 || nFrom >= nCount) nFrom = 0;
    for (int i = nFrom; i < nCount; ++i) {
        if (matches(i)) return i;
    }
    for (int i = 0; i < nFrom; ++i) {
        if (matches(i)) return i;
    }
    return SET_NOT_FOUND;
}

}  // namespace

int FindChoice(const RcParam& param, std::string_view value, int nFrom) noexcept {
    return FindFrom(param.nCount, nFrom, [&](int j) { return NameEquals(value, param.ppszValue[j]); });
}

int FindKey(std::string_view key, const RcInfo* pRcInfo, int nFrom) noexcept {
    const int nCount = pRcInfo->nParamCount < RC_PARAM_COUNT ? pRcInfo->nParamCount : RC_PARAM_COUNT;
    return FindFrom(nCount, nFrom, [&](int i) { return NameEquals(key, pRcInfo->pParams[i].pszName); });
}

int FindOption(std::string_view option, const RcInfo* pRcInfo) noexcept {
    for (int i = 0; i < pRcInfo->nParamCount && i < RC_PARAM_COUNT; ++i) {
        const char* pszOption = pRcInfo->pParams[i].pszOption;
        // An entry may have no option; NameEquals reads through its pointer, so null has to be
        // ruled out first.
        if (pszOption != nullptr && NameEquals(option, pszOption)) return i;
    }
    return SET_NOT_FOUND;
}

// The index is not checked and must lie in 0 to RC_PARAM_COUNT - 1. The reference is to the
// constant table, so setters and resets do not affect what it shows.
const RcParam& BuiltinParam(int i) noexcept { return kDefaultParams[static_cast<std::size_t>(i)]; }

void ResetRcInfo() noexcept {
    // Has to come first: the assignment below sets nConstraints back to 2, and the record would
    // then no longer count the added strings.
    FreeConstraint(&g_RcInfo);
    // Copies entries in place, so pointers to g_params stay valid but see the default values from
    // here on.
    g_params = kDefaultParams;
    g_RcInfo = InitialRcInfo();
}

}  // namespace ov
