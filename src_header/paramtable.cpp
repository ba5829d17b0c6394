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

struct Choice {
    const char* value;
    const char* display;
    uint16_t inner;
};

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

constexpr Choice kOffOn[] = {{"OFF", "Off", 0}, {"ON", "On", 1}};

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

constexpr Choice kLog[] = {{"OFF", "OFF", 0}, {"ON", "ON", 1}};

// RcParam wants each column of a choice table as an array of its own.
template <const auto& kChoices>
struct Columns {
    static constexpr std::size_t kCount = std::size(kChoices);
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
    static constexpr auto kInner = [] {
        std::array<uint16_t, kCount> a{};
        for (std::size_t i = 0; i < kCount; ++i) a[i] = kChoices[i].inner;
        return a;
    }();
    static_assert(kCount > 0 && kCount <= RC_MAX_CHOICES, "an entry has 1 to 50 choices");

    // The listing's line of each choice, "   %-9s : %s\n" of its value and
    // display names, and the start of its JSON object up to "permitted":,
    // each laid end to end: the outputs copy them whole.
    static constexpr std::size_t Length(const char* psz) { return std::char_traits<char>::length(psz); }
    static constexpr std::size_t ListingLength(const Choice& c) {
        return 3 + std::max<std::size_t>(Length(c.value), 9) + 3 + Length(c.display) + 1;
    }
    static constexpr std::string_view kJsonValue = R"(,{"value":")";
    static constexpr std::string_view kJsonDisplay = R"(","display":")";
    static constexpr std::string_view kJsonPermitted = R"(","permitted":)";
    static constexpr std::size_t JsonLength(const Choice& c, std::string_view permitted) {
        return kJsonValue.size() + Length(c.value) + kJsonDisplay.size() + Length(c.display) + kJsonPermitted.size() +
               permitted.size();
    }
    static constexpr std::size_t JsonTrueLength(const Choice& c) { return JsonLength(c, "true}"); }
    static constexpr std::size_t JsonFalseLength(const Choice& c) { return JsonLength(c, "false}"); }
    template <std::size_t (*kLength)(const Choice&)>
    static constexpr std::size_t Total() {
        std::size_t n = 0;
        for (const Choice& c : kChoices) n += kLength(c);
        return n;
    }
    template <std::size_t (*kLength)(const Choice&)>
    static constexpr auto Ends() {
        std::array<uint16_t, kCount> ends{};
        std::size_t n = 0;
        for (std::size_t i = 0; i < kCount; ++i) ends[i] = static_cast<uint16_t>(n += kLength(kChoices[i]));
        return ends;
    }
    // Every choice's text, by write(put, choice), laid end to end.
    template <std::size_t (*kLength)(const Choice&), typename Write>
    static constexpr auto LaidEndToEnd(Write write) {
        std::array<char, Total<kLength>()> a{};
        std::size_t at = 0;
        const auto put = [&](std::string_view text) {
            for (const char ch : text) a[at++] = ch;
        };
        for (const Choice& c : kChoices) write(put, c);
        return a;
    }
    static constexpr auto kListing = LaidEndToEnd<ListingLength>([](auto put, const Choice& c) {
        put("   ");
        put(c.value);
        for (std::size_t pad = Length(c.value); pad < 9; ++pad) put(" ");
        put(" : ");
        put(c.display);
        put("\n");
    });
    static constexpr auto JsonObject(std::string_view permitted) {
        return [permitted](auto put, const Choice& c) {
            put(kJsonValue);
            put(c.value);
            put(kJsonDisplay);
            put(c.display);
            put(kJsonPermitted);
            put(permitted);
        };
    }
    static constexpr auto kJsonTrue = LaidEndToEnd<JsonTrueLength>(JsonObject("true}"));
    static constexpr auto kJsonFalse = LaidEndToEnd<JsonFalseLength>(JsonObject("false}"));
    static constexpr auto kListingEnds = Ends<ListingLength>();
    static constexpr auto kJsonTrueEnds = Ends<JsonTrueLength>();
    static constexpr auto kJsonFalseEnds = Ends<JsonFalseLength>();
    static constexpr ov::ChoiceTexts kTexts{kValues.data(),       kDisplays.data(),    static_cast<int>(kCount),
                                            kListing.data(),      kListingEnds.data(), kJsonTrue.data(),
                                            kJsonTrueEnds.data(), kJsonFalse.data(),   kJsonFalseEnds.data()};
};

// Not constexpr: reaching it while building the table stops the compile.
void DefaultIsNotAChoice() {}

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
    p.nIndex = -1;
    for (std::size_t i = 0; i < C::kCount; ++i) {
        p.nEnable[i] = prePermitted ? 1 : 0;
        if (p.nIndex < 0 && defaultValue == C::kValues[i]) p.nIndex = static_cast<int16_t>(i);
    }
    if (p.nIndex < 0) DefaultIsNotAChoice();
    return p;
}

constexpr RcParam Numerical(const char* key, const char* option) {
    RcParam p{};
    p.pszName = key;
    p.pszOption = option;
    p.nIndex = -1;
    return p;
}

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
        if (numerical != (p.nCount == 0)) return false;
        if (!ValueNamesAreUnique(p)) return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (std::string_view(kDefaultParams[j].pszName) == p.pszName) return false;
            if (std::string_view(kDefaultParams[j].pszOption) == p.pszOption) return false;
        }
    }
    return true;
}

// The keys of the table by a hash of their length and three bytes, found at
// compile time with no two keys in one slot: a reader compares a key with
// one name at most, the settings file's tens of thousands of lines too.
constexpr std::size_t kMaxKeyLength = 31;
constexpr std::size_t kKeySlots = 128;

// A key of at least two bytes: its length, first and last two bytes.
constexpr std::size_t KeySlot(std::string_view key, uint32_t seed) noexcept {
    const auto byte = [&](std::size_t at) { return uint32_t{static_cast<unsigned char>(key[at])}; };
    const uint32_t packed =
        static_cast<uint32_t>(key.size()) << 24 | byte(0) << 16 | byte(key.size() - 2) << 8 | byte(key.size() - 1);
    return ((packed * seed) >> 25) & (kKeySlots - 1);
}

constexpr uint32_t FindKeySeed() {
    for (uint32_t seed = 0x9E3779B1U;; seed += 2) {
        std::array<bool, kKeySlots> used{};
        bool bClash = false;
        for (const RcParam& param : kDefaultParams) {
            const std::size_t slot = KeySlot(param.pszName, seed);
            bClash = bClash || used.at(slot);
            used.at(slot) = true;
        }
        if (!bClash) return seed;
    }
}
static_assert(std::all_of(kDefaultParams.begin(), kDefaultParams.end(),
                          [](const RcParam& param) {
                              const std::size_t n = std::string_view(param.pszName).size();
                              return n >= 2 && n <= kMaxKeyLength;
                          }),
              "every key has 2 to 31 bytes");
constexpr uint32_t kKeySeed = FindKeySeed();

struct KeySlotEntry {
    int16_t index = -1;  // the entry, or -1
    uint8_t length = 0;
};
constexpr std::array<KeySlotEntry, kKeySlots> SlotKeys() {
    std::array<KeySlotEntry, kKeySlots> slots{};
    for (std::size_t i = 0; i < kDefaultParams.size(); ++i) {
        const std::string_view name = kDefaultParams.at(i).pszName;
        slots.at(KeySlot(name, kKeySeed)) = {static_cast<int16_t>(i), static_cast<uint8_t>(name.size())};
    }
    return slots;
}
constexpr std::array<KeySlotEntry, kKeySlots> kKeysBySlot = SlotKeys();

// The first bytes of text (up to 8), in a word with zeros after them.
constexpr uint64_t HeadWord(const char* pText, std::size_t n) noexcept {
    if (!std::is_constant_evaluated() && std::endian::native == std::endian::little && n >= 4) {
        // One or two loads: the bytes two loads share are the same.
        if (n >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, pText, sizeof word);
            return word;
        }
        uint32_t low = 0;
        uint32_t high = 0;
        std::memcpy(&low, pText, sizeof low);
        std::memcpy(&high, pText + n - 4, sizeof high);
        return low | uint64_t{high} << (8 * (n - 4));
    }
    uint64_t word = 0;
    for (std::size_t at = 0; at < n && at < 8; ++at) {
        word |= uint64_t{static_cast<unsigned char>(pText[at])} << (8 * at);
    }
    return word;
}

// Each built-in choice's length and first bytes, and the choices of each
// entry by a hash of both (open addressing, in table order, so that the
// first of two equal names is found first).
struct ChoiceKey {
    uint64_t head = 0;
    std::size_t length = 0;
};
constexpr std::size_t kChoiceSlots = 64;
static_assert(RC_MAX_CHOICES < kChoiceSlots, "a free slot ends every search");

constexpr std::size_t ChoiceSlot(uint64_t head, std::size_t n) noexcept {
    return static_cast<std::size_t>(((head ^ n) * 0x9E3779B97F4A7C15U) >> 58);
}

struct EntryChoices {
    std::array<ChoiceKey, RC_MAX_CHOICES> keys{};
    std::array<int16_t, kChoiceSlots> slots{};
};
constexpr std::array<EntryChoices, RC_PARAM_COUNT> HashChoices() {
    std::array<EntryChoices, RC_PARAM_COUNT> entries{};
    for (std::size_t i = 0; i < kDefaultParams.size(); ++i) {
        const RcParam& param = kDefaultParams.at(i);
        EntryChoices& entry = entries.at(i);
        entry.slots.fill(-1);
        for (int j = 0; j < param.nCount; ++j) {
            const std::string_view value = param.ppszValue[j];
            const ChoiceKey key{HeadWord(value.data(), value.size()), value.size()};
            entry.keys.at(static_cast<std::size_t>(j)) = key;
            std::size_t slot = ChoiceSlot(key.head, key.length);
            while (entry.slots.at(slot) >= 0) slot = (slot + 1) % kChoiceSlots;
            entry.slots.at(slot) = static_cast<int16_t>(j);
        }
    }
    return entries;
}
constexpr std::array<EntryChoices, RC_PARAM_COUNT> kChoiceKeys = HashChoices();

// Whether the n bytes at a and b are the same, for short n: a few word
// compares instead of a call. Both must have n readable bytes.
bool SameBytes(const char* a, const char* b, std::size_t n) noexcept {
    const auto same = [&](std::size_t at, auto word) {
        decltype(word) x = 0;
        decltype(word) y = 0;
        std::memcpy(&x, a + at, sizeof x);
        std::memcpy(&y, b + at, sizeof y);
        return x == y;
    };
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            if (!same(at, uint64_t{})) return false;
        }
        return same(n - 8, uint64_t{});
    }
    if (n >= 4) return same(0, uint32_t{}) && same(n - 4, uint32_t{});
    for (std::size_t at = 0; at < n; ++at) {
        if (a[at] != b[at]) return false;
    }
    return true;
}

static_assert(kDefaultParams.size() == 27);
static_assert(std::string_view(kDefaultParams[ov::kFirstNumberIndex].pszName) == "Brightness" &&
                  kDefaultParams[ov::kFirstNumberIndex - 1].nCount > 0,
              "the numerical entries start at Brightness");
static_assert(std::string_view(kDefaultParams[ov::kLastNumberIndex].pszName) == "BlueKey" &&
                  kDefaultParams[ov::kLastNumberIndex + 1].nCount > 0,
              "the numerical entries end at BlueKey");
static_assert(std::string_view(kDefaultParams[ov::kResolutionIndex].pszName) == "BResolution",
              "the derived OVResolution line stands before BResolution");
static_assert(TableIsWellFormed(), "kinds by position, unique keys, options and value names");
static_assert(Columns<kPaperType>::kCount == 42, "the largest entry");

// Printable ASCII without quote or backslash: the outputs copy the table's
// own strings as they are, with no escaping and no check at run time.
constexpr bool IsPlainText(std::string_view text) {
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

// The texts of every choice table, found by the value names' array an entry
// points to. A table missing here only makes its entries formatted the slow
// way.
template <const auto&... kTables>
constexpr std::array<const ov::ChoiceTexts*, sizeof...(kTables)> kTextsOf = {&Columns<kTables>::kTexts...};
constexpr auto kAllTexts = kTextsOf<kMedia, kResolution, kOffOn, kPaperType, kPaperThick, kPaperSource, kColorOrMono,
                                    kColorMatch, kJpegPrinting, kHalfTone, kDuplex, kDuplexMode, kSmudge, kLog>;

constexpr const char* kBuiltinConstraint0 =
    "PaperType={A4_B,Letter_B,A6_B,Photo_B,IndexCard_B,PhotoL_B,Photo2L_B,Hagaki_B}"
    "*RResolution={300,600,750,1200,1200x2400}";
constexpr const char* kBuiltinConstraint1 =
    "PaperType={A4_B,Letter_B,A6_B,Photo_B,IndexCard_B,PhotoL_B,Photo2L_B,Hagaki_B}"
    "*Media={PlainPaper,InkjetPaper,GlossyPaper,SlowDryingPaper}";

constinit std::array<RcParam, RC_PARAM_COUNT> g_params = kDefaultParams;
constinit std::array<const char*, RC_MAX_CONSTRAINTS> g_constraintSlots = {kBuiltinConstraint0, kBuiltinConstraint1};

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

int FindChoice(int i, const RcParam& param, std::string_view value) noexcept {
    // The built-in choices by their hash: one compare of two words for most
    // lookups, where a call per choice was.
    if (i >= 0 && i < RC_PARAM_COUNT && param.ppszValue == kDefaultParams[static_cast<std::size_t>(i)].ppszValue &&
        param.nCount == kDefaultParams[static_cast<std::size_t>(i)].nCount) {
        const EntryChoices& entry = kChoiceKeys[static_cast<std::size_t>(i)];
        const uint64_t head = HeadWord(value.data(), value.size());
        for (std::size_t slot = ChoiceSlot(head, value.size());; slot = (slot + 1) % kChoiceSlots) {
            const int j = entry.slots[slot];
            if (j < 0) return SET_NOT_FOUND;
            const ChoiceKey& key = entry.keys[static_cast<std::size_t>(j)];
            if (key.length != value.size() || key.head != head) continue;
            if (value.size() <= 8 || SameBytes(value.data(), param.ppszValue[j], value.size())) return j;
        }
    }
    for (int j = 0; j < param.nCount; ++j) {
        if (NameEquals(value, param.ppszValue[j])) return j;
    }
    return SET_NOT_FOUND;
}

int FindKey(std::string_view key, const RcParam* pParams) noexcept {
    if (key.size() < 2 || key.size() > kMaxKeyLength) return SET_NOT_FOUND;  // no name is that short or long
    const KeySlotEntry& slot = kKeysBySlot[KeySlot(key, kKeySeed)];
    if (slot.index < 0 || slot.length != key.size()) return SET_NOT_FOUND;
    if (!SameBytes(key.data(), pParams[slot.index].pszName, key.size())) return SET_NOT_FOUND;
    return slot.index;
}

const RcParam& BuiltinParam(int i) noexcept { return kDefaultParams[static_cast<std::size_t>(i)]; }

const ChoiceTexts* BuiltinChoiceTexts(const RcParam& param) noexcept {
    const auto* pFound = std::find_if(kAllTexts.begin(), kAllTexts.end(), [&](const ChoiceTexts* pTexts) {
        return pTexts->ppszValue == param.ppszValue && pTexts->ppszDisplay == param.ppszDisplay &&
               pTexts->nCount == param.nCount;
    });
    return pFound == kAllTexts.end() ? nullptr : *pFound;
}

void ResetRcInfo() noexcept {
    FreeConstraint(&g_RcInfo);
    g_params = kDefaultParams;
    g_RcInfo = InitialRcInfo();
}

}  // namespace ov
