#include "tool/hints.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "src_header/access.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/text.h"
#include "tool/escape.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/paths.h"
#include "tool/views.h"

namespace ov {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

void Say(std::string_view text) {
    std::string line = "hint: ";
    line += text;
    line += '\n';
    (void)std::fwrite(line.data(), 1, line.size(), stderr);  // nowhere left to report a failing stderr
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

// The option of info nearest to name, by its option or by its key with
// dashes before it ("-Media", "-meda"), whatever the case: within an edit
// for short names, a third of the name for longer ones. Null when none is.
const RcParam* NearestOption(std::string_view name, const RcInfo& info) {
    const std::string lower = Lower(name);
    std::string_view bare = lower;
    while (bare.starts_with('-')) bare.remove_prefix(1);
    const std::size_t nAllowed = std::max<std::size_t>(1, bare.size() / 3);
    const RcParam* pBest = nullptr;
    std::size_t nBest = nAllowed + 1;
    for (int i = 0; i < info.nParamCount; ++i) {
        const RcParam& param = info.pParams[i];
        const std::size_t n =
            std::min(EditDistance(lower, Lower(param.pszOption)), EditDistance(bare, Lower(param.pszName)));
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
// since the pairs alone change settings.
bool IsChangeWord(std::string_view word) {
    constexpr std::string_view kWords[] = {"--set",   "--change", "--update", "--write",
                                           "--apply", "--put",    "--modify", "--edit"};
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

// "usage: PROGRAM ", argument 0 shown safely.
std::string UsagePrefix(std::string_view program) { return "usage: " + Safe(BaseName(program)) + " "; }

// The update's words after the first, as a command a person can run.
std::string CommandWithout(const CommandLine& cmd, std::string_view program, std::string_view word) {
    std::string out = Safe(BaseName(program));
    bool bSkipped = false;
    for (const char* pszWord : cmd.pairWords) {
        if (!bSkipped && pszWord == word) {
            bSkipped = true;
            continue;
        }
        out += ' ';
        out += Safe(pszWord);
    }
    return out;
}

// A word of the wrong shape where an option or a mode word belongs: a word
// for "change", an unknown "--word", a mode word without its dashes,
// "-option=value". Says what is wrong and true, or false when the word has
// none of these shapes.
bool HintMisshapenWord(std::string_view word, const RcInfo& info, const CommandLine* pCmd, std::string_view program) {
    if (IsChangeWord(word)) {
        Say("changing settings needs no mode word: the pairs alone do it" +
            (pCmd != nullptr ? ", as in " + CommandWithout(*pCmd, program, word) : std::string()));
        return true;
    }
    if (word.starts_with("--") && !IsModeWord(word)) {
        const std::string_view meant = ModeWordLike(word);
        Say(meant.empty() ? Safe(word) + " is not a mode word; --help lists them"
                          : Safe(word) + " is not a mode word: did you mean " + std::string(meant) + "?");
        return true;
    }
    if (!word.starts_with('-') && IsModeWord("--" + std::string(word))) {
        Say("did you mean --" + std::string(word) + "? (mode words start with --)");
        return true;
    }
    if (const std::size_t nEqual = word.find('='); nEqual != std::string_view::npos && word.starts_with('-')) {
        const std::string_view option = word.substr(0, nEqual);
        if (FindOption(option, &info) >= 0) {
            Say("an option and its value are two words: " + Safe(option) + " " + Safe(word.substr(nEqual + 1)));
            return true;
        }
    }
    return false;
}

void HintMisplacedModeWord(std::string_view word, const std::string& usage) {
    Say(std::string(word) + " must be the first argument: " + usage + std::string(SynopsisOfWord(word)));
}

bool IsHelpLike(std::string_view arg) { return arg == "-h" || arg == "-help" || arg == "-?"; }

// Where a word that names nothing stood.
enum class Place {
    kPair,          // an update's option
    kName,          // a name of --get or --choices
    kNameOfChange,  // a name of --reset
};

// A flag where an option or a name belongs: said where it goes. False for
// a word that is no flag.
bool HintFlagOutOfPlace(std::string_view word, Place place, const CommandLine* pCmd, std::string_view program) {
    const FlagInfo* pFlag = FindFlag(word);
    if (pFlag == nullptr) return false;
    if (pCmd != nullptr && FlagGiven(*pCmd, pFlag->id)) {
        Say(std::string(word) + " is given once" + (pFlag->bFirstOnly ? ", before everything else" : ""));
    } else if (pFlag->bFirstOnly || place == Place::kNameOfChange) {
        Say("put " + std::string(word) + " first");
    } else if (place == Place::kName) {
        Say(std::string(word) + " goes only with a change: an update or --reset");
    } else {
        Say(std::string(word) + " goes before the pairs: " + UsagePrefix(program) +
            std::string(ModeOf(ModeId::kUpdate).synopsis));
    }
    return true;
}

// What a word that names no option or key was meant to be: the one chain
// of suggestions for every place a name goes.
void SuggestFor(std::string_view word, Place place, const RcInfo& info, const CommandLine* pCmd,
                std::string_view program) {
    if (HintFlagOutOfPlace(word, place, pCmd, program)) return;
    const std::string_view mode = ModeWordLike(word);
    if (IsHelpLike(word)) {
        Say("did you mean --help?");
    } else if (IsChangeWord(word)) {
        (void)HintMisshapenWord(word, info, pCmd, program);
    } else if (!mode.empty() && !IsModeWord(word)) {
        Say("did you mean " + std::string(mode) + "? (a mode word comes first)");
    } else if (IsModeWord(word)) {
        HintMisplacedModeWord(word, "");
    } else if (const RcParam* pNear = NearestOption(word, info)) {
        Say("did you mean " + std::string(pNear->pszOption) + "?");
    } else if (!HintMisshapenWord(word, info, pCmd, program)) {
        Say(place == Place::kPair ? "--show lists the options with their current values; see also --help"
                                  : "name an option (-md) or a key (Media); --show lists them");
    }
}

bool g_bHintsForced = false;  // --hints: a program shows them to a person

}  // namespace

void ForceHints() { g_bHintsForced = true; }

bool HintsWanted() {
    static const bool bTerminal = ::isatty(2) == 1;
    return bTerminal || g_bHintsForced;
}

void HintRefusal(const Refusal& refusal, const RcInfo& info, const CommandLine& cmd, std::string_view program) {
    if (!HintsWanted()) return;
    if (refusal.nIndex < 0) {
        SuggestFor(refusal.pszOption, Place::kPair, info, &cmd, program);
        return;
    }
    const std::string_view model = info.szModel;
    const RcParam& param = info.pParams[refusal.nIndex];
    if (GetParamType(refusal.nIndex, &info) == PARAM_TYPE_NUMBER) {
        // Out of range, or no whole number at all: the value is what is wrong.
        Say(refusal.nResult == SET_OUT_OF_RANGE ? RangeOf(param)
                                                : Safe(refusal.pszValue) + " is not a whole number: " + RangeOf(param));
        return;
    }
    if (refusal.nResult == SET_NOT_PERMITTED) {
        const std::string permitted = Choices(info, refusal.nIndex, true);
        Say(permitted.empty() ? "the " + Safe(model) + " permits no choice of " + param.pszOption
                              : "the " + Safe(model) + " permits " + param.pszOption + " " + permitted);
        return;
    }
    // Only what the model permits: a hint never leads to a refusal.
    Say(std::string(param.pszOption) + " takes " + Choices(info, refusal.nIndex, true));
    for (int j = 0; j < param.nCount; ++j) {
        if (param.nEnable[j] == 1 && EqualsIgnoringCase(refusal.pszValue, param.ppszValue[j])) {
            Say(std::string("did you mean ") + param.ppszValue[j] + "?");
            return;
        }
    }
    // A value of another option given to this one.
    const std::string others = OptionsWithChoice(param, refusal.pszValue, info);
    if (!others.empty()) Say(Safe(refusal.pszValue) + " is a choice of " + others);
}

void HintUnknownName(std::string_view name, const RcInfo& info, bool bModeChanges) {
    if (!HintsWanted()) return;
    SuggestFor(name, bModeChanges ? Place::kNameOfChange : Place::kName, info, nullptr, {});
}

void HintHiddenOption(std::string_view name, const RcInfo& info) {
    if (HintsWanted()) Say("the " + Safe(info.szModel) + " hides " + Safe(name) + ": no mode shows or changes it");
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
            if (mode.shape == Shape::kPairs && !cmd.pairWords.empty()) {
                const std::string_view first = cmd.pairWords.front();
                if (HintFlagOutOfPlace(first, Place::kPair, &cmd, program)) return;
                if (HintMisshapenWord(first, info, &cmd, program)) return;
            }
            if (HintFlagOutOfPlace(misuse.subject, Place::kPair, &cmd, program)) {
                return;
            } else if (IsModeWord(misuse.subject)) {
                HintMisplacedModeWord(misuse.subject, usage);
            } else if (IsHelpLike(misuse.subject)) {
                Say("did you mean --help?");
            } else if (const std::string_view meant = ModeWordLike(misuse.subject); !meant.empty()) {
                Say("did you mean " + std::string(meant) + "?");
            } else {
                Say(Safe(misuse.subject) + " has no value: options and values come in pairs");
            }
            return;
        }
        Say(usage + std::string(mode.synopsis));
        return;
    case Misuse::Kind::kRepeatedFlag:
        Say(Safe(misuse.subject) + " is given once, before everything else");
        return;
    case Misuse::Kind::kStrayPair:
    case Misuse::Kind::kNoName:
        Say(usage + std::string(mode.synopsis));
        return;
    case Misuse::Kind::kNone:
        return;
    }
}

void HintFileError(int nErrno) {
    if (HintsWanted()) Say(std::strerror(nErrno));
}

void HintDirectoryNotWritable(int nErrno, const std::string& dir) {
    if (!HintsWanted()) return;
    Say(std::strerror(nErrno));
    Say("changing settings needs write permission on the directory " + Safe(dir));
}

namespace {

// The models with a capability file under root, sorted, shown safely.
std::vector<std::string> InstalledModels(const std::string& root) {
    std::vector<std::string> installed;
    if (DIR* pDir = ::opendir(root.c_str())) {
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(pDir, ::closedir);
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::string_view name = pEntry->d_name;
            struct stat st {};
            if (!name.starts_with('.') && ::stat(FuncFilePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                installed.push_back(Safe(name));
        }
    }
    std::sort(installed.begin(), installed.end());
    return installed;
}

void SayInstalledModels(const std::string& root) {
    const std::vector<std::string> installed = InstalledModels(root);
    std::string list;
    for (const std::string& name : installed) list += " " + name;
    Say(installed.empty() ? "no model is installed under " + Safe(root) : "installed:" + list);
}

}  // namespace

void HintUnknownModel(std::string_view model, const std::string& root) {
    if (!HintsWanted()) return;
    Say("no model " + Safe(model) + " is installed under " + Safe(root));
    SayInstalledModels(root);
}

void HintCapabilitiesFailed(const Failure& failure, std::string_view model, const std::string& root) {
    if (!HintsWanted()) return;
    // A model that is not installed, told by a look at its directory, not
    // at the file that failed.
    struct stat st {};
    if (failure.step == Step::kOpen && ::stat((root + '/' + std::string(model)).c_str(), &st) != 0) {
        HintUnknownModel(model, root);
    } else {
        HintFileError(failure.nErrno);
    }
}

void HintSaveFailed(const Failure& failure, const std::string& rcPath, const struct stat& old) {
    if (!HintsWanted()) return;
    switch (failure.step) {
    case Step::kAccess:
        HintWouldWidenAccess(rcPath, old);
        return;
    case Step::kScratch:
        HintDirectoryNotWritable(failure.nErrno, DirectoryOf(rcPath));
        return;
    default:
        HintFileError(failure.nErrno);
        return;
    }
}

void HintHowToRun(const std::string& root) {
    if (!HintsWanted()) return;
    Say("the tool is run under the name of a model, ovprintconf_<model> (a link to it), "
        "for example ovprintconf_tk201 --show; ovprintconf --help tells more");
    SayInstalledModels(root);
}

void HintFileSaysOtherwise(std::string_view stored, std::string_view value) {
    if (!HintsWanted()) return;
    Say("the file says " + Safe(stored) + ", which the tool does not take; it uses and writes " + Safe(value));
}

void HintBusy(const std::string& rcPath) {
    if (HintsWanted()) Say("another run or program holds " + Safe(rcPath) + "; try again when it has finished");
}

void HintWouldWidenAccess(const std::string& rcPath, const struct stat& old) {
    if (!HintsWanted()) return;
    const std::string owner = std::to_string(old.st_uid);
    const std::string group = std::to_string(old.st_gid);
    Say(Safe(rcPath) + " belongs to user " + owner + " and group " + group + "; saved by user " +
        std::to_string(::geteuid()) +
        ", it could not keep them without letting someone read or write it who cannot now");
    Say("run the change as user " + owner + " or as root");
}

void HintRealRunRefused(const std::string& rcPath, const UniqueFd& settings) {
    if (!HintsWanted()) return;
    // The save writes its new file beside the old one and renames it.
    const std::string dir = DirectoryOf(rcPath);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        Say("the real run would be refused (status 1): " + std::string(std::strerror(errno)) + " to write in " +
            Safe(dir) + ", where the save makes its new file");
        return;
    }
    struct stat st {};
    if (::fstat(settings.Get(), &st) != 0 || !SaveWouldWidenAccess(rcPath.c_str(), st)) return;
    Say("the real run would be refused (status 1): " + Safe(rcPath) + " belongs to user " + std::to_string(st.st_uid) +
        " and group " + std::to_string(st.st_gid) +
        ", which a save by you could not keep without opening it to someone new");
}

void HintReportLost() {
    if (HintsWanted()) Say("the change was saved; only its report is lost, and a second run reports no change");
}

void SayWaiting(const std::string& rcPath) {
    if (!HintsWanted()) return;
    const std::string line = "waiting for another run to finish with " + Safe(rcPath) + "...\n";
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace ov
