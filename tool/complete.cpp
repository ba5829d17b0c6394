// The answer to the shell completion: what may stand in the last of the
// words typed after the program name, by the table of modes and flags and
// the shape of each mode's arguments.
#include <algorithm>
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
    const Hidden hidden = HiddenFor(info.szModel);
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (ShowsEntry(hidden, info.pParams[i])) (out += info.pParams[i].pszName) += '\n';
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

// The flags and mode words the reader would take in the last word, or
// the arguments the mode's shape takes there, one per line.
int CompleteMode(const Run& run) {
    const std::vector<std::string_view>& words = run.cmd.names;
    if (words.empty()) return 0;
    const std::size_t nLast = words.size() - 1;
    std::size_t nAt = 0;
    bool bChangeFlag = false;
    std::vector<const FlagInfo*> given;
    for (; nAt < nLast; ++nAt) {
        const FlagInfo* pFlag = FindFlag(words[nAt]);
        if (pFlag == nullptr || (pFlag->bFirstOnly && nAt > 0) ||
            std::find(given.begin(), given.end(), pFlag) != given.end()) {
            break;
        }
        given.push_back(pFlag);
        bChangeFlag = bChangeFlag || !pFlag->bFirstOnly;
    }
    if (nAt == nLast) {
        std::string out;
        for (const FlagInfo& flag : Flags()) {
            if ((!flag.bFirstOnly || nAt == 0) && std::find(given.begin(), given.end(), &flag) == given.end()) {
                (out += flag.word) += '\n';
            }
        }
        for (const ModeInfo& mode : Modes()) {
            if (!mode.word.empty() && !mode.summary.empty() && (mode.bChanges || !bChangeFlag)) {
                (out += mode.word) += '\n';
            }
        }
        return WriteOutput(out + CompleteArgument(run.info, Shape::kPairs, 0, {}));
    }
    const ModeInfo* pMode = FindModeWord(words[nAt]);
    Shape shape = Shape::kPairs;
    if (pMode != nullptr && !pMode->summary.empty() && (pMode->bChanges || !bChangeFlag)) {
        shape = pMode->shape;
        ++nAt;
    }
    return WriteOutput(
        CompleteArgument(run.info, shape, nLast - nAt, nLast > 0 ? words[nLast - 1] : std::string_view()));
}

}  // namespace ov
