#include "tool/suggestions.h"

#include <algorithm>
#include <charconv>
#include <span>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "src_header/text.h"
#include "tool/escape.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"

namespace ov {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The value names of selection entry i that the tool shows, those permitted
// only when bPermittedOnly.
std::string Choices(const RcInfo& info, int i, bool bPermittedOnly) {
    const RcParam& param = info.pParams[i];
    std::string out;
    for (int j = 0; j < param.nCount; ++j) {
        if (!ShowsChoice(info, i, j) || (bPermittedOnly && param.nEnable[j] != 1)) continue;
        if (!out.empty()) out += ' ';
        out += param.ppszValue[j];
    }
    return out;
}

// What the model permits of selection entry i, as a sentence.
std::string PermittedOf(const RcInfo& info, int i) {
    const std::string permitted = Choices(info, i, true);
    const std::string model = Safe(info.szModel);
    const char* pszOption = info.pParams[i].pszOption;
    return permitted.empty() ? "the " + model + " permits no choice of " + pszOption
                             : "the " + model + " permits " + pszOption + " " + permitted;
}

std::string RangeOf(const RcParam& param) {
    std::string out = param.pszOption;
    out += " takes a whole number from ";
    AppendNumber(out, param.nMin);
    out += " to ";
    AppendNumber(out, param.nMax);
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// The number of single-byte edits (insertions, deletions, substitutions,
// swaps of neighbours) that turn a into b; small words only.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    constexpr std::size_t kMax = 32;
    if (a.size() >= kMax || b.size() >= kMax) return kMax;
    std::size_t d[kMax + 1][kMax + 1] = {};
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// The edits a word may be away from a name to be taken for a slip of it:
// one for short words, a third of the word (dashes aside) for longer ones.
// Options and values follow the same rule.
std::size_t SlipsAllowed(std::string_view word) {
    while (word.starts_with('-')) word.remove_prefix(1);
    return std::max<std::size_t>(1, word.size() / 3);
}

// The edits between name and param's option, or its key with dashes
// before it ("-Media", "-meda"), whatever the case.
std::size_t DistanceToOption(std::string_view name, const RcParam& param) {
    const std::string lower = Lower(name);
    std::string_view bare = lower;
    while (bare.starts_with('-')) bare.remove_prefix(1);
    return std::min(EditDistance(lower, Lower(param.pszOption)), EditDistance(bare, Lower(param.pszName)));
}

// The option of info nearest to name by DistanceToOption, within the
// edits SlipsAllowed gives. Null when none is.
const RcParam* NearestOption(std::string_view name, const RcInfo& info) {
    const RcParam* pBest = nullptr;
    std::size_t nBest = SlipsAllowed(name) + 1;
    for (int i = 0; i < info.nParamCount; ++i) {
        const RcParam& param = info.pParams[i];
        const std::size_t n = DistanceToOption(name, param);
        if (n < nBest) {
            nBest = n;
            pBest = &param;
        }
    }
    return pBest;
}

// The mode word a "--word" that is none was most likely meant to be.
std::string_view ModeWordLike(std::string_view word) {
    if (!word.starts_with("--")) return {};
    std::string_view best;
    std::size_t nBest = 3;  // at most two edits away
    for (const std::string_view mode : ModeWords()) {
        const std::size_t n = EditDistance(word, mode);
        if (n < nBest) {
            nBest = n;
            best = mode;
        }
    }
    return best;
}

// The words people try for "change this setting": there is no such mode,
// since the pairs alone change settings (--edit is a mode, told as one).
bool IsChangeWord(std::string_view word) {
    constexpr std::string_view kWords[] = {"--set", "--change", "--update", "--write", "--apply", "--put", "--modify"};
    return std::find(std::begin(kWords), std::end(kWords), Lower(word)) != std::end(kWords);
}

// The selection options other than param that have a choice named value.
std::string OptionsWithChoice(const RcParam& param, std::string_view value, const RcInfo& info) {
    std::string out;
    for (int i = 0; i < info.nParamCount; ++i) {
        const RcParam& other = info.pParams[i];
        if (&other == &param) continue;
        for (int j = 0; j < other.nCount; ++j) {
            if (!EqualsIgnoringCase(value, other.ppszValue[j])) continue;
            if (!out.empty()) out += ", ";
            out += other.pszOption;
            out += " (";
            out += other.pszName;
            out += ')';
            break;
        }
    }
    return out;
}
// A permitted choice a value was meant to be.
struct MeantChoice {
    const char* pszValue = nullptr;  // null when no choice is near
    bool bListingName = false;       // the value was the choice's name in the listing
};

// The permitted choice of entry i that value was meant to be: its listing
// name, its value name or listing name in another case, or a slip of its
// value name.
MeantChoice NearestChoice(const RcInfo& info, int i, std::string_view value) {
    const RcParam& param = info.pParams[i];
    const auto offered = [&](int j) { return ShowsChoice(info, i, j) && param.nEnable[j] == 1; };
    // The exact names first, then the same in another case, then slips.
    for (int j = 0; j < param.nCount; ++j) {
        if (offered(j) && param.ppszDisplay != nullptr && param.ppszDisplay[j] == value)
            return {param.ppszValue[j], true};
    }
    for (int j = 0; j < param.nCount; ++j) {
        if (offered(j) && EqualsIgnoringCase(value, param.ppszValue[j])) return {param.ppszValue[j], false};
    }
    for (int j = 0; j < param.nCount; ++j) {
        if (offered(j) && param.ppszDisplay != nullptr && EqualsIgnoringCase(value, param.ppszDisplay[j]))
            return {param.ppszValue[j], true};
    }
    // A slip, by the rule of options (a swap of neighbours is one edit).
    const char* pszBest = nullptr;
    std::size_t nBest = SlipsAllowed(value) + 1;
    for (int j = 0; j < param.nCount; ++j) {
        if (!offered(j)) continue;
        const std::size_t n = EditDistance(Lower(value), Lower(param.ppszValue[j]));
        if (n < nBest) {
            nBest = n;
            pszBest = param.ppszValue[j];
        }
    }
    return {pszBest, false};
}

// value without the spaces and tabs around it.
std::string_view Trimmed(std::string_view value) {
    const std::size_t nFirst = value.find_first_not_of(" \t");
    if (nFirst == std::string_view::npos) return {};
    return value.substr(nFirst, value.find_last_not_of(" \t") - nFirst + 1);
}

// Quotation marks that the shell takes as part of a value: typographic
// ones (a word processor's or an input method's, in UTF-8), which are no
// quotes to it, and ASCII ones quoted a second time.
constexpr std::string_view kTypographicQuotes[] = {
    "\xe2\x80\x9c", "\xe2\x80\x9d", "\xe2\x80\x98", "\xe2\x80\x99",  // curly double and single
    "\xe2\x80\x9e", "\xe2\x80\x9a",                                  // low double and single
    "\xc2\xab",     "\xc2\xbb",     "\xe2\x80\xb9", "\xe2\x80\xba",  // guillemets
    "\xe3\x80\x8c", "\xe3\x80\x8d", "\xe3\x80\x8e", "\xe3\x80\x8f",  // corner brackets
    "\xef\xbc\x82", "\xef\xbc\x87",                                  // full-width
};
constexpr std::string_view kAsciiQuotes[] = {"\"", "'"};

// value as it was meant: without the blanks and quotation marks around it.
struct Unwrapped {
    std::string_view inner;
    bool bTypographic = false;  // typographic quotes were taken off
    bool bQuoted = false;       // ASCII quotes were
};

// Takes one of quotes off each end of *pText where it stands; whether any.
bool TakeOffQuotes(std::string_view* pText, std::span<const std::string_view> quotes) {
    bool bTaken = false;
    for (const std::string_view quote : quotes) {
        if (pText->starts_with(quote)) {
            pText->remove_prefix(quote.size());
            bTaken = true;
        }
        if (pText->ends_with(quote)) {
            pText->remove_suffix(quote.size());
            bTaken = true;
        }
    }
    return bTaken;
}

Unwrapped Unwrap(std::string_view value) {
    Unwrapped out{Trimmed(value)};
    for (;;) {
        const bool bTypographic = TakeOffQuotes(&out.inner, kTypographicQuotes);
        const bool bQuoted = TakeOffQuotes(&out.inner, kAsciiQuotes);
        if (!bTypographic && !bQuoted) return out;
        out.bTypographic = out.bTypographic || bTypographic;
        out.bQuoted = out.bQuoted || bQuoted;
        out.inner = Trimmed(out.inner);
    }
}

// What wraps value, in words: "the value ends with a space", ...
std::string WrappingOf(std::string_view value, const Unwrapped& bare) {
    if (bare.bTypographic) return "the value is in typographic quotes, which the shell keeps as part of it";
    if (bare.bQuoted) return "the value keeps its quotes (quoted twice)";
    const bool bLeading = value.starts_with(' ') || value.starts_with('\t');
    const bool bTrailing = value.ends_with(' ') || value.ends_with('\t');
    if (bLeading && bTrailing) return "the value begins and ends with a space";
    return bLeading ? "the value begins with a space" : "the value ends with a space";
}

// "usage: PROGRAM ", argument 0 shown safely.
std::string UsagePrefix(std::string_view program) { return "usage: " + Safe(BaseName(program)) + " "; }

// The update cmd gave, as a command a person can run: its flags, then its
// words with the first that is word replaced by replacement (left out
// where that is empty); bReport adds --report to the flags.
std::string CommandWith(const CommandLine& cmd, std::string_view program, std::string_view word,
                        std::string_view replacement, bool bReport = false) {
    std::string out = Safe(BaseName(program));
    if (cmd.bDryRun) out += " --dry-run";
    if (cmd.bReport || bReport) out += " --report";
    bool bReplaced = false;
    for (const char* pszWord : cmd.pairWords) {
        std::string_view shown = pszWord;
        if (!bReplaced && shown == word) {
            bReplaced = true;
            if (replacement.empty()) continue;
            shown = replacement;
        }
        out += ' ';
        out += ShellQuoted(shown);
    }
    return out;
}

std::string CommandWithout(const CommandLine& cmd, std::string_view program, std::string_view word) {
    return CommandWith(cmd, program, word, {});
}

// "--", which many programs take for the end of their options; here it is
// a word like any other, and every value follows its option directly.
constexpr std::string_view kEndOfOptions = "--";

void HintEndOfOptions(const CommandLine* pCmd, std::string_view program) {
    SayHint("-- does not end the options here: leave it out" +
            (pCmd != nullptr ? ", as in " + CommandWithout(*pCmd, program, kEndOfOptions) : std::string()));
}

// Whether the update's words hold a "--" (not as the settings file's path).
bool HoldsEndOfOptions(const CommandLine& cmd) {
    for (std::size_t k = 0; k < cmd.pairWords.size(); ++k) {
        if (cmd.pairWords[k] == kEndOfOptions && (k == 0 || cmd.pairWords[k - 1] != kRcFileOption)) return true;
    }
    return false;
}

// --json where a change told as JSON was meant: that is --report's.
void HintJsonForReport(const CommandLine& cmd, std::string_view program) {
    SayHint("--json shows the settings and changes none; for a change told as JSON, put --report first: " +
            CommandWith(cmd, program, ModeOf(ModeId::kJson).word, {}, true));
}

// An option typed with a mode word's two dashes ("--media"): said, with
// the command that sets it where pCmd gives one, and true when an option
// is nearer to word than any mode word.
bool HintOptionAsModeWord(std::string_view word, const RcInfo& info, const CommandLine* pCmd,
                          std::string_view program) {
    if (word == kEndOfOptions || !word.starts_with("--") || IsModeWord(word) || IsChangeWord(word)) return false;
    const RcParam* pNear = NearestOption(word, info);
    if (pNear == nullptr) return false;
    const std::string_view mode = ModeWordLike(word);
    if (!mode.empty() && EditDistance(word, mode) <= DistanceToOption(word, *pNear)) return false;
    const std::string mistake = Safe(word) + " is neither a mode word nor an option: ";
    if (pCmd == nullptr) {
        SayHint(mistake + "did you mean " + pNear->pszOption + "?");
        return true;
    }
    SayHint(mistake + pNear->pszName + " is set with " + pNear->pszOption + ", as in " +
            CommandWith(*pCmd, program, word, pNear->pszOption));
    return true;
}

// A choice named where --reset takes an option or a key: which option
// it belongs to, how to choose it and how to reset that option (with
// several, the options to name). False when word is no choice the model
// offers.
bool HintChoiceAsName(std::string_view word, const RcInfo& info, std::string_view program) {
    std::vector<int> owners;  // the entries that offer it
    const char* pszChoice = nullptr;
    for (int i = 0; i < info.nParamCount; ++i) {
        const RcParam& param = info.pParams[i];
        for (int j = 0; j < param.nCount; ++j) {
            if (!ShowsChoice(info, i, j) || param.nEnable[j] != 1 || !EqualsIgnoringCase(word, param.ppszValue[j]))
                continue;
            owners.push_back(i);
            pszChoice = param.ppszValue[j];
            break;
        }
    }
    if (owners.empty()) return false;
    const std::string command = Safe(BaseName(program));
    const RcParam& first = info.pParams[owners.front()];
    if (owners.size() == 1) {
        SayHint(Safe(word) + " is a choice of " + first.pszOption + " (" + first.pszName +
                "), not an option or a key: " + command + " " + first.pszOption + " " + pszChoice +
                " chooses it, and " + command + " --reset " + first.pszOption + " gives " + first.pszName +
                " its default");
        return true;
    }
    std::string options;
    for (const int i : owners) {
        if (!options.empty()) options += ", ";
        options += info.pParams[i].pszOption;
    }
    SayHint(Safe(word) + " is a choice of " + options + ", not an option or a key: name the option to reset, as in " +
            command + " --reset " + first.pszOption);
    return true;
}

// What a --reset without a name does.
void HintBareReset(std::string_view program) {
    SayHint("a bare --reset resets every option to its default: " + Safe(BaseName(program)) + " --reset");
}

// A word of the wrong shape where an option or a mode word belongs: a word
// for "change", an unknown "--word", a mode word without its dashes,
// "-option=value". Says what is wrong and true, or false when the word has
// none of these shapes.
bool HintMisshapenWord(std::string_view word, const RcInfo& info, const CommandLine* pCmd, std::string_view program) {
    if (IsChangeWord(word)) {
        SayHint("changing settings needs no mode word: the pairs alone do it" +
                (pCmd != nullptr ? ", as in " + CommandWithout(*pCmd, program, word) : std::string()));
        return true;
    }
    if (HintOptionAsModeWord(word, info, pCmd, program)) return true;
    if (word.starts_with("--") && !IsModeWord(word)) {
        const std::string_view meant = ModeWordLike(word);
        SayHint(meant.empty() ? Safe(word) + " is not a mode word; --help lists them"
                              : Safe(word) + " is not a mode word: did you mean " + std::string(meant) + "?");
        return true;
    }
    if (!word.starts_with('-') && IsModeWord("--" + std::string(word))) {
        SayHint("did you mean --" + std::string(word) + "? (mode words start with --)");
        return true;
    }
    // "-md=Glossy", and "Media=Glossy" as the settings file writes it.
    if (const std::size_t nEqual = word.find('='); nEqual != std::string_view::npos) {
        const int i = FindParamByName(word.substr(0, nEqual), &info);
        if (i >= 0) {
            SayHint(std::string("an option and its value are two words: ") + info.pParams[i].pszOption + " " +
                    ShellQuoted(word.substr(nEqual + 1)));
            return true;
        }
    }
    return false;
}

void HintMisplacedModeWord(std::string_view word, const std::string& usage) {
    SayHint(std::string(word) + " must be the first argument: " + usage + std::string(SynopsisOfWord(word)));
}

bool IsHelpLike(std::string_view arg) { return arg == "-h" || arg == "-help" || arg == "-?"; }

// Where a word that names nothing stood.
enum class Place {
    kPair,          // an update's option
    kLoneWord,      // the last word of a change, left without a value
    kName,          // a name of --get or --choices
    kNameOfChange,  // a name of --reset
};

// A flag where an option or a name belongs: said where it goes. False for
// a word that is no flag.
bool HintFlagOutOfPlace(std::string_view word, Place place, const CommandLine* pCmd, std::string_view program) {
    const FlagInfo* pFlag = FindFlag(word);
    if (pFlag == nullptr) return false;
    if (pCmd != nullptr && FlagGiven(*pCmd, pFlag->id)) {
        SayHint(std::string(word) + " is given once" + (pFlag->bFirstOnly ? ", before everything else" : ""));
    } else if (pFlag->bFirstOnly || place == Place::kNameOfChange) {
        SayHint("put " + std::string(word) + " first");
    } else if (place == Place::kName) {
        SayHint(std::string(word) + " goes only with a change: an update, --reset or --edit");
    } else {
        SayHint(std::string(word) + " goes before the pairs: " + UsagePrefix(program) +
                std::string(ModeOf(ModeId::kUpdate).synopsis));
    }
    return true;
}

// What a word that names no option or key (or, kLoneWord, has no value)
// was meant to be: the one chain of suggestions for every place a name
// goes. program is argument 0.
void SuggestFor(std::string_view word, Place place, const RcInfo& info, const CommandLine* pCmd,
                std::string_view program) {
    if (HintFlagOutOfPlace(word, place == Place::kLoneWord ? Place::kPair : place, pCmd, program)) return;
    const std::string_view mode = ModeWordLike(word);
    // A lone word that is an option lacks only its value.
    const bool bLoneOption = place == Place::kLoneWord && (word == kRcFileOption || FindParamByName(word, &info) >= 0);
    // A command to run is shown only for a pair: a lone word lacks its value.
    const CommandLine* pPair = place == Place::kPair ? pCmd : nullptr;
    if (HintOptionAsModeWord(word, info, pPair, program)) return;
    if (word == kEndOfOptions) {
        HintEndOfOptions(pPair, program);
    } else if (IsHelpLike(word)) {
        SayHint("did you mean --help?");
    } else if (IsChangeWord(word)) {
        (void)HintMisshapenWord(word, info, pCmd, program);
    } else if (!mode.empty() && !IsModeWord(word)) {
        SayHint("did you mean " + std::string(mode) + "? (a mode word comes first)");
    } else if (word == ModeOf(ModeId::kJson).word && place == Place::kLoneWord && pCmd != nullptr) {
        HintJsonForReport(*pCmd, program);
    } else if (place == Place::kNameOfChange && HintChoiceAsName(word, info, program)) {
        HintBareReset(program);
    } else if (IsModeWord(word)) {
        HintMisplacedModeWord(word, UsagePrefix(program));
    } else if (const RcParam* pNear = bLoneOption ? nullptr : NearestOption(word, info)) {
        SayHint("did you mean " + std::string(pNear->pszOption) + "?");
    } else if (HintMisshapenWord(word, info, pCmd, program)) {
        return;
    } else if (place == Place::kLoneWord) {
        SayHint(Safe(word) + " has no value: options and values come in pairs");
    } else {
        SayHint(place == Place::kPair ? "--show lists the options with their current values; see also --help"
                                      : "name an option (-md) or a key (Media); --show lists them");
        if (place == Place::kNameOfChange) HintBareReset(program);
    }
}

}  // namespace

void HintRefusal(const Refusal& refusal, const RcInfo& info, const CommandLine& cmd, std::string_view program) {
    if (!HintsWanted()) return;
    if (refusal.nIndex < 0) {
        SuggestFor(refusal.pszOption, Place::kPair, info, &cmd, program);
        return;
    }
    const RcParam& param = info.pParams[refusal.nIndex];
    const std::string_view value = refusal.pszValue;
    const Unwrapped bare = Unwrap(value);
    const std::string_view trimmed = bare.inner;
    if (GetParamType(refusal.nIndex, &info) == PARAM_TYPE_NUMBER) {
        // Out of range, or no whole number at all: the value is what is wrong.
        if (refusal.nResult == SET_OUT_OF_RANGE) {
            SayHint(RangeOf(param));
            return;
        }
        SayHint(ShellQuoted(value) + " is not a whole number: " + RangeOf(param));
        long n = 0;
        const auto parsed = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), n);
        if (trimmed != value && !trimmed.empty() && parsed.ec == std::errc() &&
            parsed.ptr == trimmed.data() + trimmed.size() && n >= param.nMin && n <= param.nMax) {
            SayHint(WrappingOf(value, bare) + ": did you mean " + Safe(trimmed) + "?");
        }
        return;
    }
    if (refusal.nResult == SET_NOT_PERMITTED) {
        SayHint(PermittedOf(info, refusal.nIndex));
        return;
    }
    // Only what the model permits: a hint never leads to a refusal.
    SayHint(std::string(param.pszOption) + " takes " + Choices(info, refusal.nIndex, true));
    if (value.empty()) {
        SayHint("the value is empty ('')");
        return;
    }
    const MeantChoice meant = NearestChoice(info, refusal.nIndex, trimmed);
    if (meant.pszValue != nullptr) {
        std::string why;
        if (trimmed != value) {
            why = WrappingOf(value, bare) + ": ";
        } else if (meant.bListingName) {
            why = ShellQuoted(value) + " is the listing's name of " + meant.pszValue + ": ";
        }
        SayHint(why + "did you mean " + meant.pszValue + "?");
        return;
    }
    // A value of another option given to this one.
    const std::string others = OptionsWithChoice(param, value, info);
    if (!others.empty()) SayHint(ShellQuoted(value) + " is a choice of " + others);
}

void HintUnknownName(std::string_view name, const RcInfo& info, std::string_view program, bool bModeChanges) {
    if (!HintsWanted()) return;
    SuggestFor(name, bModeChanges ? Place::kNameOfChange : Place::kName, info, nullptr, program);
}

void HintHiddenOption(std::string_view name, const RcInfo& info) {
    if (HintsWanted()) SayHint("the " + Safe(info.szModel) + " hides " + Safe(name) + ": no mode shows or changes it");
}

void HintMisuse(const CommandLine& cmd, std::string_view program, const RcInfo& info) {
    if (!HintsWanted()) return;
    const Misuse& misuse = cmd.misuse;
    const ModeInfo& mode = ModeOf(cmd.mode);
    const std::string usage = UsagePrefix(program);
    switch (misuse.kind) {
    case Misuse::Kind::kMissingValue:
        if (mode.Changes()) {
            // A first word of the wrong shape shifts every pair after it:
            // it is the mistake, not the word left without a value.
            if (mode.shape == Shape::kPairs && HoldsEndOfOptions(cmd)) {
                HintEndOfOptions(&cmd, program);
                return;
            }
            if (mode.shape == Shape::kPairs && !cmd.pairWords.empty()) {
                const std::string_view first = cmd.pairWords.front();
                if (HintFlagOutOfPlace(first, Place::kPair, &cmd, program)) return;
                if (HintMisshapenWord(first, info, &cmd, program)) return;
                // "--dry-run --json -md Glossy": not a mode after a flag of a change.
                if (first == ModeOf(ModeId::kJson).word) {
                    HintJsonForReport(cmd, program);
                    return;
                }
                // Likewise "Media=Glossy" further on, one word where a pair belongs.
                for (std::size_t k = 1; k < cmd.pairWords.size(); ++k) {
                    const std::string_view word = cmd.pairWords[k];
                    if (cmd.pairWords[k - 1] == kRcFileOption || word.find('=') == std::string_view::npos) continue;
                    if (HintMisshapenWord(word, info, &cmd, program)) return;
                }
            }
            SuggestFor(misuse.subject, Place::kLoneWord, info, &cmd, program);
            return;
        }
        SayHint(usage + std::string(mode.synopsis));
        return;
    case Misuse::Kind::kRepeatedFlag:
        SayHint(Safe(misuse.subject) + " is given once, before everything else");
        return;
    case Misuse::Kind::kStrayPair:
    case Misuse::Kind::kNoName:
        // An option and a value after --json: a change told as JSON was meant.
        if (cmd.mode == ModeId::kJson) {
            HintJsonForReport(cmd, program);
            return;
        }
        SayHint(usage + std::string(mode.synopsis));
        return;
    case Misuse::Kind::kNone:
        return;
    }
}

void HintFileSaysOtherwise(std::string_view stored, std::string_view value) {
    if (!HintsWanted()) return;
    SayHint("the file says " + Safe(stored) + ", which the tool does not take; it uses and writes " + Safe(value));
}

void HintValueNotPermitted(const RcInfo& info, int i, std::string_view value) {
    if (!HintsWanted()) return;
    const RcParam& param = info.pParams[i];
    SayHint(Safe(value) + " is not permitted: " +
            (GetParamType(i, &info) == PARAM_TYPE_NUMBER ? RangeOf(param) : PermittedOf(info, i)));
}

void HintModelMeant(std::string_view model, std::span<const std::string> installed) {
    if (!HintsWanted()) return;
    const std::string shown = Safe(model);
    const auto meant = std::find_if(installed.begin(), installed.end(),
                                    [&](const std::string& name) { return EqualsIgnoringCase(shown, name); });
    if (meant != installed.end())
        SayHint("did you mean " + *meant + "? model names keep their case: run ovprintconf_" + *meant);
}

}  // namespace ov
