#include "tool/cmdline.h"

#include <algorithm>
#include <iterator>

#include "tool/mode_table.h"

namespace ov {
namespace {

// What stands after the arguments of a mode that takes nothing more.
void ReadNothingMore(CommandLine& cmd, int argc, char** argv, int nFirst) {
    if (argc == nFirst + 1) cmd.misuse = {Misuse::Kind::kMissingValue, argv[nFirst]};
    if (argc > nFirst + 1) cmd.misuse = {Misuse::Kind::kStrayPair, std::string(argv[nFirst]) + ' ' + argv[nFirst + 1]};
}

// An update's pairs, after argument 0. The last "-rcfile" pair the walk
// takes names the settings file.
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

bool IsModeWord(std::string_view arg) {
    const auto flags = Flags();
    return FindModeWord(arg) != nullptr ||
           std::any_of(flags.begin(), flags.end(), [&](const FlagInfo& flag) { return flag.word == arg; });
}

std::vector<std::string_view> ModeWords() {
    std::vector<std::string_view> words;
    for (const ModeInfo& mode : Modes()) {
        if (!mode.word.empty()) words.push_back(mode.word);
    }
    const auto flags = Flags();
    std::transform(flags.begin(), flags.end(), std::back_inserter(words),
                   [](const FlagInfo& flag) { return flag.word; });
    return words;
}

std::string_view SynopsisOfWord(std::string_view word) {
    if (word == kDryRunFlag || word == kReportFlag) return ModeOf(ModeId::kUpdate).synopsis;
    const ModeInfo* pMode = FindModeWord(word);
    return pMode == nullptr ? std::string_view() : pMode->synopsis;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cmd;
    if (argc <= 1) return cmd;  // the listing
    int nFirst = 1;
    // "--hints" is taken off before the command line is read: one here was
    // given twice. The rest is read as the update it would otherwise be.
    if (argv[1] == kHintsFlag) {
        cmd.mode = ModeId::kUpdate;
        cmd.pairs.push_back(argv[0]);
        ReadPairs(cmd, argv + 2, argv + argc);
        cmd.misuse = {Misuse::Kind::kRepeatedFlag, argv[1]};
        return cmd;
    }
    // The flags of a change, each once, in either order.
    for (; nFirst < argc; ++nFirst) {
        if (argv[nFirst] == kDryRunFlag && !cmd.bDryRun) {
            cmd.bDryRun = true;
        } else if (argv[nFirst] == kReportFlag && !cmd.bReport) {
            cmd.bReport = true;
        } else {
            break;
        }
    }
    const ModeInfo* pMode = nFirst < argc ? FindModeWord(argv[nFirst]) : nullptr;
    // After a flag only a mode that changes the file is a mode; any other
    // word starts the update's pairs.
    if (pMode == nullptr || ((cmd.bDryRun || cmd.bReport) && !pMode->bChanges)) {
        cmd.mode = ModeId::kUpdate;
        cmd.pairs.push_back(argv[0]);
        ReadPairs(cmd, argv + nFirst, argv + argc);
        return cmd;
    }
    cmd.mode = pMode->id;
    ++nFirst;
    switch (cmd.mode) {
    case ModeId::kShow:
    case ModeId::kJson:
        ReadRcFilePairs(cmd, argc, argv, nFirst);
        break;
    case ModeId::kGet:
        if (argc <= nFirst) {
            cmd.misuse = {Misuse::Kind::kNoName, argv[nFirst - 1]};
            break;
        }
        cmd.names.emplace_back(argv[nFirst]);
        ReadRcFilePairs(cmd, argc, argv, nFirst + 1);
        break;
    case ModeId::kReset:
        ReadResetNames(cmd, argc, argv, nFirst);
        break;
    case ModeId::kChoices:
        // One name at most, and nothing else: the settings file plays no part.
        if (argc > nFirst) cmd.names.emplace_back(argv[nFirst]);
        ReadNothingMore(cmd, argc, argv, nFirst + 1);
        break;
    default:  // --help and --version take nothing more
        ReadNothingMore(cmd, argc, argv, nFirst);
        break;
    }
    return cmd;
}

}  // namespace ov
