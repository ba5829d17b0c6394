/*
 * Holds the table of the tool's modes and of the flags that go before them, and builds the help
 * text from it. A row ties a mode's id and typed word to its handler, the shape of its arguments
 * and what is read beforehand. Callers reach rows by id or by word and get pointers or references
 * into the constant tables, so nothing is copied or freed. The table is checked for duplicates
 * while compiling, and the help follows its row order.
 */
#include "tool/mode_table.h"

#include <algorithm>
#include <iterator>

#include "src_header/ovassert.h"
#include "tool/edit.h"
#include "tool/modes.h"
#include "tool/translate.h"

namespace ov {
namespace {

// A field left out of a row takes the default that ModeInfo gives it. A row sets either read or
// change: change for the update, --reset and --edit, read for the others. Moving a row moves its
// lines in the help.
constexpr ModeInfo kModes[] = {
    {.id = ModeId::kUpdate,
     .synopsis = "[--dry-run] [--report] [OPTION VALUE]... [-rcfile PATH]",
     .summary = N_("check each pair against what the model permits, then save"),
     .shape = Shape::kPairs,
     .change = ApplyPairsMode,
     .reads = Reads::kSettings},
    {.id = ModeId::kListing,
     .summary = N_("list every option with its choices"),
     .read = ListingMode,
     .reads = Reads::kSettings},
    {.id = ModeId::kShow,
     .word = "--show",
     .synopsis = "--show [-rcfile PATH]",
     .summary = N_("the current settings, permitted choices and ranges"),
     .shape = Shape::kRcFile,
     .read = ShowMode,
     .reads = Reads::kSettings,
     .bTellsStored = true},
    {.id = ModeId::kGet,
     .word = "--get",
     .synopsis = "--get OPTION|KEY [-rcfile PATH]",
     .summary = N_("the current value of one option (-md) or key (Media)"),
     .shape = Shape::kName,
     .read = GetMode,
     .reads = Reads::kSettings,
     .bTellsStored = true},
    {.id = ModeId::kJson,
     .word = "--json",
     .synopsis = "--json [-rcfile PATH]",
     .summary = N_("the model's options, settings and defaults as JSON"),
     .shape = Shape::kRcFile,
     .read = JsonMode,
     .reads = Reads::kSettings,
     .bTellsStored = true},
    {.id = ModeId::kChoices,
     .word = "--choices",
     .synopsis = "--choices [OPTION|KEY]",
     .summary = N_("the options, or one option's accepted choices, one per line"),
     .shape = Shape::kOptionalName,
     .read = ChoicesMode,
     .reads = Reads::kCapabilities},
    {.id = ModeId::kReset,
     .word = "--reset",
     .synopsis = "[--dry-run] [--report] --reset [OPTION|KEY]... [-rcfile PATH]",
     .summary = N_("the built-in defaults of the named options (all if none)"),
     .shape = Shape::kNames,
     .change = ResetMode,
     .reads = Reads::kSettings},
    // It reads the settings file itself, once for each copy it makes: no
    // lock is held while the editor runs.
    {.id = ModeId::kEdit,
     .word = "--edit",
     .synopsis = "[--dry-run] [--report] --edit [-rcfile PATH]",
     .summary = N_("the settings in your editor, checked before they are saved"),
     .shape = Shape::kRcFile,
     .change = EditMode,
     .reads = Reads::kCapabilities},
    {.id = ModeId::kHelp, .word = "--help", .synopsis = "--help", .summary = N_("this text"), .read = HelpMode},
    {.id = ModeId::kVersion,
     .word = "--version",
     .synopsis = "--version",
     .summary = N_("the version"),
     .read = VersionMode},
    // For the shell completion: what may stand in the last of the words,
    // one per line. Not listed: people never type it.
    {.id = ModeId::kComplete,
     .word = "--complete",
     .synopsis = "--complete [WORD]...",
     .shape = Shape::kWords,
     .read = CompleteMode,
     .reads = Reads::kCapabilities},
};

constexpr FlagInfo kFlags[] = {
    {FlagId::kDryRun, "--dry-run", N_("before a change (update, --reset, --edit): unwritten")},
    {FlagId::kReport, "--report", N_("before a change (update, --reset, --edit): told as JSON")},
    {FlagId::kHints, "--hints", N_("before all else: the hints even off a terminal"), true},
};

// Runs at compile time through the static_assert below, so a bad row stops the build. An id with
// no row at all is not noticed here; ModeOf asserts on that at run time.
constexpr bool EveryModeOnce() {
    for (std::size_t i = 0; i < std::size(kModes); ++i) {
        // A mode without a word is the update or the listing.
        if (kModes[i].word.empty() && kModes[i].shape != Shape::kPairs && kModes[i].id != ModeId::kListing) {
            return false;
        }
        // Only earlier rows are compared, so a row never meets itself and each pair is tested
        // once.
        for (std::size_t j = 0; j < i; ++j) {
            // Empty words are exempt from the comparison, as the update and the listing both have
            // none.
            if (kModes[i].id == kModes[j].id || (!kModes[i].word.empty() && kModes[i].word == kModes[j].word)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(EveryModeOnce(), "one row for each mode and each word");

// The columns text takes on a terminal, in UTF-8: a character of three or
// four bytes (Japanese) takes two, one of one or two bytes takes one.
std::size_t Columns(std::string_view text) {
    std::size_t n = 0;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative, and without the cast the test
        // against 0xE0 would fail for them.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) == 0x80) continue;  // within a character
        n += byte >= 0xE0 ? 2 : 1;
    }
    return n;
}

// "  WORD          summary", the summary from column 18; summary is a
// marked text of the tables, shown in the user's language.
void AppendItem(std::string& out, std::string_view item, std::string_view summary) {
    out += "  ";
    out += item;
    const std::size_t nColumns = Columns(item);
    // "--show" takes 6 columns and gets 10 blanks: 2 + 6 + 10 = 18. An item of 16 columns or more
    // gets one blank, which also keeps the unsigned subtraction from wrapping.
    out.append(nColumns < 16 ? 16 - nColumns : 1, ' ');
    // A string_view need not end in a NUL, so a std::string supplies it; the temporary lives until
    // the statement ends.
    out += _(std::string(summary).c_str());
    out += '\n';
}

}  // namespace

std::span<const ModeInfo> Modes() { return kModes; }

std::span<const FlagInfo> Flags() { return kFlags; }

const ModeInfo& ModeOf(ModeId id) {
    const auto* pMode = std::ranges::find(kModes, id, &ModeInfo::id);
    OV_ASSERT(pMode != std::end(kModes));
    return *pMode;
}

const ModeInfo* FindModeWord(std::string_view word) {
    // Without this test an empty argument would match the first row that has no word.
    if (word.empty()) return nullptr;
    const auto* pMode = std::ranges::find(kModes, word, &ModeInfo::word);
    return pMode == std::end(kModes) ? nullptr : pMode;
}

const FlagInfo* FindFlag(std::string_view word) {
    const auto* pFlag = std::ranges::find(kFlags, word, &FlagInfo::word);
    return pFlag == std::end(kFlags) ? nullptr : pFlag;
}

std::string HelpText() {
    std::string out;
    const std::string usage = _("usage: ");
    for (const ModeInfo& mode : kModes) {
        // Keeps --complete, the row without a summary, out of the usage lines.
        if (mode.summary.empty()) continue;
        // Only the first line carries the prefix; later ones are indented by its width in columns,
        // 7 for "usage: ", so a translated prefix lines up too.
        out += out.empty() ? usage : std::string(Columns(usage), ' ');
        out += "ovprintconf_<model>";
        if (!mode.synopsis.empty()) (out += ' ') += mode.synopsis;
        out += '\n';
    }
    out += '\n';
    out +=
        _("Views and changes the stored print settings of one printer model; the\n"
          "model is the part of the program name after \"ovprintconf_\".\n");
    out += '\n';
    AppendItem(out, "OPTION VALUE", ModeOf(ModeId::kUpdate).summary);
    AppendItem(out, "-rcfile PATH", N_("read and write PATH instead of the model's settings file"));
    for (const ModeInfo& mode : kModes) {
        if (mode.IsTypedWord()) AppendItem(out, mode.word, mode.summary);
    }
    // The item is translated here because AppendItem translates only the summary.
    AppendItem(out, _("(no arguments)"), ModeOf(ModeId::kListing).summary);
    for (const FlagInfo& flag : kFlags) AppendItem(out, flag.word, flag.summary);
    out += '\n';
    out +=
        _("The listing is printed by a model's command without arguments, for\n"
          "example \"ovprintconf_tk201\"; see ovprintconf(1).\n");
    return out;
}

}  // namespace ov
