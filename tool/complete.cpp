// The answer to the shell completion: what may stand in the last of the
// words typed after the program name, by the table of modes and flags and
// the shape of each mode's arguments.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "tool/cmdline.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/modes.h"
#include "tool/views.h"

namespace ov {
namespace {

// The options the model shows, and with bKeys their keys too.
void AppendNames(const RcInfo& info, std::string& out, bool bKeys) {
    out += ChoicesText(info, -1);
    if (!bKeys) return;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (ShowsEntry(info, i)) (out += info.pParams[i].pszName) += '\n';
    }
}

// Whether position nAt of the arguments after a mode's word, after
// "-rcfile", is the settings file's path.
bool IsPathAt(Shape shape, std::size_t nAt) {
    switch (shape) {
    case Shape::kPairs:
    case Shape::kRcFile:
        return nAt % 2 == 1;
    case Shape::kName:
        return nAt > 0 && nAt % 2 == 0;
    case Shape::kNames:
        return true;
    case Shape::kOptionalName:
    case Shape::kWords:
    case Shape::kNothing:
        break;
    }
    return false;
}

// What may stand at position nAt of the arguments after a mode's word
// (prev: the word before it), by the mode's shape. "<PATH>": a file name.
std::string CompleteArgument(const RcInfo& info, Shape shape, std::size_t nAt, std::string_view prev) {
    if (prev == kRcFileOption && IsPathAt(shape, nAt)) return "<PATH>\n";
    std::string out;
    const std::string rcFile = std::string(kRcFileOption) + '\n';
    switch (shape) {
    case Shape::kPairs:
        if (nAt % 2 == 0) {
            AppendNames(info, out, false);
            out += rcFile;
        } else if (const int i = FindOption(prev, &info); i >= 0) {
            out += ChoicesText(info, i);
        }
        break;
    case Shape::kRcFile:
        if (nAt % 2 == 0) out += rcFile;
        break;
    case Shape::kName:
        if (nAt == 0) AppendNames(info, out, true);
        if (nAt % 2 == 1) out += rcFile;
        break;
    case Shape::kNames:
        AppendNames(info, out, true);
        out += rcFile;
        break;
    case Shape::kOptionalName:
        if (nAt == 0) AppendNames(info, out, false);
        break;
    case Shape::kWords:
    case Shape::kNothing:
        break;
    }
    return out;
}

}  // namespace

// The words before the last are read as the reader reads a command line;
// the last may be what the reader would take next: a flag not yet given,
// a mode word (after a flag of a change, one that changes), or an argument
// of the mode's shape. One per line.
Failure CompleteMode(const Run& run) {
    if (run.cmd.names.empty()) return {};
    std::string program = run.pszProgram;
    std::vector<std::string> before(run.cmd.names.begin(), run.cmd.names.end() - 1);
    std::vector<char*> argv{program.data()};
    std::transform(before.begin(), before.end(), std::back_inserter(argv),
                   [](std::string& word) { return word.data(); });
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;
    const CommandLine prior = ParseCommandLine(argc, argv.data());
    const auto nAt = static_cast<std::size_t>(argc - prior.nArguments);
    const std::string_view prev = before.empty() ? std::string_view() : std::string_view(before.back());
    const bool bNoModeYet = prior.mode == ModeId::kListing || (prior.mode == ModeId::kUpdate && nAt == 0);
    if (!bNoModeYet) return WriteOutput(CompleteArgument(run.Info(), ModeOf(prior.mode).shape, nAt, prev));
    const bool bChangeFlag = prior.bDryRun || prior.bReport;
    std::string out;
    for (const FlagInfo& flag : Flags()) {
        if (!FlagGiven(prior, flag.id) && (!flag.bFirstOnly || argc == 1)) (out += flag.word) += '\n';
    }
    for (const ModeInfo& mode : Modes()) {
        if (mode.IsTypedWord() && (mode.Changes() || !bChangeFlag)) (out += mode.word) += '\n';
    }
    return WriteOutput(out + CompleteArgument(run.Info(), Shape::kPairs, 0, prev));
}

}  // namespace ov
