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

// An update's pairs, from argv[nFirst] on.
void ReadPairs(CommandLine& cmd, int argc, char** argv, int nFirst) {
    cmd.mode = ModeId::kUpdate;
    const char* pszLone = nullptr;
    cmd.pairs = ReadOptionPairs(argc, argv, nFirst, &cmd.rcPath, &pszLone);
    if (nFirst < argc) cmd.pairWords = std::span<char* const>(argv + nFirst, argv + argc);
    if (pszLone != nullptr) cmd.misuse = {Misuse::Kind::kMissingValue, pszLone};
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

// Names, with "-rcfile PATH" anywhere among them.
void ReadNames(CommandLine& cmd, int argc, char** argv, int nFirst) {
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

// The arguments after a mode's word, at nFirst, by the shape of the mode.
void ReadArguments(CommandLine& cmd, Shape shape, int argc, char** argv, int nFirst) {
    switch (shape) {
    case Shape::kPairs:
        ReadPairs(cmd, argc, argv, nFirst);
        break;
    case Shape::kRcFile:
        ReadRcFilePairs(cmd, argc, argv, nFirst);
        // Pairs given to such a mode may be a change meant: the hints show it.
        if (nFirst < argc) cmd.pairWords = std::span<char* const>(argv + nFirst, argv + argc);
        break;
    case Shape::kName:
        if (argc <= nFirst) {
            cmd.misuse = {Misuse::Kind::kNoName, argv[nFirst - 1]};
            break;
        }
        cmd.names.emplace_back(argv[nFirst]);
        ReadRcFilePairs(cmd, argc, argv, nFirst + 1);
        break;
    case Shape::kNames:
        ReadNames(cmd, argc, argv, nFirst);
        break;
    case Shape::kOptionalName:
        // The settings file plays no part.
        if (argc > nFirst) cmd.names.emplace_back(argv[nFirst]);
        ReadNothingMore(cmd, argc, argv, nFirst + 1);
        break;
    case Shape::kWords:
        cmd.names.insert(cmd.names.end(), argv + nFirst, argv + argc);
        break;
    case Shape::kNothing:
        ReadNothingMore(cmd, argc, argv, nFirst);
        break;
    }
}

template <typename Cmd>
auto& FlagOf(Cmd& cmd, FlagId id) {
    switch (id) {
    case FlagId::kHints:
        return cmd.bHints;
    case FlagId::kDryRun:
        return cmd.bDryRun;
    case FlagId::kReport:
        break;
    }
    return cmd.bReport;
}

}  // namespace

std::vector<OptionValue> ReadOptionPairs(int argc, char* const* argv, int nFirst, std::optional<std::string>* pRcPath,
                                         const char** pLone) {
    std::vector<OptionValue> pairs;
    int i = nFirst;
    for (; i + 1 < argc; i += 2) {
        if (argv[i] == kRcFileOption) {
            *pRcPath = argv[i + 1];
            i += 2;
            if (i + 1 >= argc) break;
        }
        pairs.push_back({argv[i], argv[i + 1]});
    }
    *pLone = argc > nFirst && (argc - nFirst) % 2 != 0 ? argv[argc - 1] : nullptr;
    return pairs;
}

bool FlagGiven(const CommandLine& cmd, FlagId id) { return FlagOf(cmd, id); }

bool IsModeWord(std::string_view arg) {
    const ModeInfo* pMode = FindModeWord(arg);
    return (pMode != nullptr && pMode->IsTypedWord()) || FindFlag(arg) != nullptr;
}

std::vector<std::string_view> ModeWords() {
    std::vector<std::string_view> words;
    for (const ModeInfo& mode : Modes()) {
        if (mode.IsTypedWord()) words.push_back(mode.word);
    }
    const auto flags = Flags();
    std::transform(flags.begin(), flags.end(), std::back_inserter(words),
                   [](const FlagInfo& flag) { return flag.word; });
    return words;
}

std::string_view SynopsisOfWord(std::string_view word) {
    const FlagInfo* pFlag = FindFlag(word);
    if (pFlag != nullptr && !pFlag->bFirstOnly) return ModeOf(ModeId::kUpdate).synopsis;
    const ModeInfo* pMode = FindModeWord(word);
    return pMode == nullptr || !pMode->IsTypedWord() ? std::string_view() : pMode->synopsis;
}

CommandLine ParseCommandLine(int argc, char** argv) {
    CommandLine cmd;
    if (argc <= 1) return cmd;  // the listing
    int nFirst = 1;
    // A flag that comes only first; given again right after, it is the
    // mistake, and the rest is read as the update it would otherwise be.
    if (const FlagInfo* pFlag = FindFlag(argv[1]); pFlag != nullptr && pFlag->bFirstOnly) {
        FlagOf(cmd, pFlag->id) = true;
        nFirst = 2;
        cmd.nArguments = nFirst;
        if (argc == nFirst) return cmd;  // the listing
        if (argv[nFirst] == pFlag->word) {
            cmd.nArguments = nFirst + 1;
            ReadPairs(cmd, argc, argv, nFirst + 1);
            cmd.misuse = {Misuse::Kind::kRepeatedFlag, argv[nFirst]};
            return cmd;
        }
    }
    // The flags of a change, each once, in any order.
    for (; nFirst < argc; ++nFirst) {
        const FlagInfo* pFlag = FindFlag(argv[nFirst]);
        if (pFlag == nullptr || pFlag->bFirstOnly || FlagOf(cmd, pFlag->id)) break;
        FlagOf(cmd, pFlag->id) = true;
    }
    const ModeInfo* pMode = nFirst < argc ? FindModeWord(argv[nFirst]) : nullptr;
    // After a flag of a change only a mode that changes the file is a mode;
    // any other word starts the update's pairs.
    if (pMode == nullptr || ((cmd.bDryRun || cmd.bReport) && !pMode->Changes())) {
        cmd.nArguments = nFirst;
        ReadPairs(cmd, argc, argv, nFirst);
        return cmd;
    }
    cmd.mode = pMode->id;
    cmd.nArguments = nFirst + 1;
    ReadArguments(cmd, pMode->shape, argc, argv, cmd.nArguments);
    return cmd;
}

}  // namespace ov
