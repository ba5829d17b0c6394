#include "tool/cmdline.h"

#include <algorithm>
#include <array>

namespace ov {
namespace {

struct ModeWord {
    std::string_view word;
    ModeId mode;
    std::string_view synopsis;
};

constexpr std::array<ModeWord, 7> kModeWords = {{
    {"--help", ModeId::kHelp, "--help"},
    {"--version", ModeId::kVersion, "--version"},
    {"--show", ModeId::kShow, "--show [-rcfile PATH]"},
    {"--get", ModeId::kGet, "--get OPTION|KEY [-rcfile PATH]"},
    {"--json", ModeId::kJson, "--json [-rcfile PATH]"},
    {"--dry-run", ModeId::kDryRun, "--dry-run [OPTION VALUE]... [-rcfile PATH] | --dry-run --reset [OPTION|KEY]..."},
    {"--reset", ModeId::kReset, "--reset [OPTION|KEY]... [-rcfile PATH]"},
}};

const ModeWord* FindModeWord(std::string_view arg) {
    const ModeWord* pMode =
        std::find_if(kModeWords.begin(), kModeWords.end(), [&](const ModeWord& m) { return m.word == arg; });
    return pMode == kModeWords.end() ? nullptr : pMode;
}

// An update, or the pairs of --dry-run: argument 0 and then pairs. The
// last "-rcfile" pair the walk takes names the settings file.
void ReadPairs(CommandLine& cmd, char** first, char** last) {
    cmd.pairs.insert(cmd.pairs.end(), first, last);
    (void)ForEachCommandPair(
        static_cast<int>(cmd.pairs.size()), cmd.pairs.data(), [&](const char* pszPath) { cmd.rcPath = pszPath; },
        [](const char*, const char*) { return 0; });
    if (cmd.pairs.size() % 2 == 0) cmd.misuse = {Misuse::Kind::kMissingValue, cmd.pairs.back()};
}

// What may follow a reading mode's own arguments: "-rcfile PATH" pairs.
void ReadRcFilePairs(CommandLine& cmd, int argc, char** argv, int nFirst) {
    for (int i = nFirst; i + 1 < argc; i += 2) {
        if (argv[i] == kRcFileOption) {
            cmd.rcPath = argv[i + 1];
        } else if (cmd.misuse.kind == Misuse::Kind::kNone) {
            cmd.misuse = {Misuse::Kind::kStrayPair, std::string(argv[i]) + ' ' + argv[i + 1]};
        }
    }
    // A lone last argument is the first thing wrong.
    if ((argc - nFirst) % 2 != 0) cmd.misuse = {Misuse::Kind::kMissingValue, argv[argc - 1]};
}

// --reset's names, with "-rcfile PATH" anywhere among them.
void ReadResetNames(CommandLine& cmd, int argc, char** argv, int nFirst) {
    for (int i = nFirst; i < argc; ++i) {
        if (argv[i] != kRcFileOption) {
            cmd.names.emplace_back(argv[i]);
        } else if (i + 1 < argc) {
            cmd.rcPath = argv[++i];
        } else {
            cmd.misuse = {Misuse::Kind::kMissingValue, argv[i]};
        }
    }
}

}  // namespace

bool IsModeWord(std::string_view arg) { return FindModeWord(arg) != nullptr; }

std::vector<std::string_view> ModeWords() {
    std::vector<std::string_view> words(kModeWords.size());
    std::transform(kModeWords.begin(), kModeWords.end(), words.begin(), [](const ModeWord& mode) { return mode.word; });
    words.emplace_back("--hints");
    return words;
}

std::string_view SynopsisOfWord(std::string_view word) {
    const ModeWord* pMode = FindModeWord(word);
    return pMode == nullptr ? std::string_view() : pMode->synopsis;
}

std::string_view SynopsisOf(ModeId mode) {
    const ModeWord* pMode =
        std::find_if(kModeWords.begin(), kModeWords.end(), [&](const ModeWord& m) { return m.mode == mode; });
    return pMode == kModeWords.end() ? std::string_view() : pMode->synopsis;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cmd;
    if (argc <= 1) return cmd;  // the listing
    const ModeWord* pMode = FindModeWord(argv[1]);
    if (pMode == nullptr) {
        cmd.mode = ModeId::kUpdate;
        ReadPairs(cmd, argv, argv + argc);
        return cmd;
    }
    cmd.mode = pMode->mode;
    switch (cmd.mode) {
    case ModeId::kShow:
    case ModeId::kJson:
        ReadRcFilePairs(cmd, argc, argv, 2);
        break;
    case ModeId::kGet:
        if (argc < 3) {
            cmd.misuse = {Misuse::Kind::kNoName, argv[1]};
            break;
        }
        cmd.names.emplace_back(argv[2]);
        ReadRcFilePairs(cmd, argc, argv, 3);
        break;
    case ModeId::kDryRun:
        cmd.bDryRun = true;
        if (argc >= 3 && std::string_view(argv[2]) == "--reset") {
            cmd.mode = ModeId::kReset;
            ReadResetNames(cmd, argc, argv, 3);
            break;
        }
        cmd.mode = ModeId::kUpdate;
        cmd.pairs.push_back(argv[0]);
        ReadPairs(cmd, argv + 2, argv + argc);
        break;
    case ModeId::kReset:
        ReadResetNames(cmd, argc, argv, 2);
        break;
    default:  // --help and --version take nothing more
        if (argc == 3) cmd.misuse = {Misuse::Kind::kMissingValue, argv[2]};
        if (argc > 3) cmd.misuse = {Misuse::Kind::kStrayPair, std::string(argv[2]) + ' ' + argv[3]};
        break;
    }
    return cmd;
}

}  // namespace ov
