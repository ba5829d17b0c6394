// The handlers the table of modes names: each reads what its mode needs
// from the run, changes the record or asks a view for its text.
#include "tool/modes.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/report.h"
#include "tool/apply.h"
#include "tool/config.h"
#include "tool/hints.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/views.h"

namespace ov {
namespace {

int ReportUnknownName(std::string_view name) {
    const int nCode = Report(ERR_INVALID_OPTION, std::string(name).c_str());
    HintUnknownName(name);
    return nCode;
}

}  // namespace

int HelpMode(const Run& /*run*/) { return WriteOutput(HelpText()); }

int VersionMode(const Run& /*run*/) { return WriteOutput("ovprintconf " + std::string(kToolVersion) + '\n'); }

int ListingMode(const Run& run) { return PrintUsage(run.pszProgram, &run.info); }

int ShowMode(const Run& run) { return WriteOutput(ShowText(run.info, run.stored)); }

int GetMode(const Run& run) {
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name, &run.info);
    if (i < 0) return ReportUnknownName(name);
    ValueBuffer buf{};
    const std::string_view value = ValueText(run.info, i, buf);
    const int nResult = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run.stored, i, value)) HintFileSaysOtherwise(*stored, value);
    return nResult;
}

int ChoicesMode(const Run& run) {
    if (run.cmd.names.empty()) return WriteOutput(ChoicesText(run.info, -1));
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name, &run.info);
    if (i < 0) return ReportUnknownName(name);
    return WriteOutput(ChoicesText(run.info, i));
}

int JsonMode(const Run& run) { return WriteOutput(JsonText(run.info, run.rcPath, run.stored)); }

int ApplyPairsMode(const Run& run) {
    Refusal refusal;
    std::vector<char*> pairs = run.cmd.pairs;
    const int nCode = ApplyCommandParameters(static_cast<int>(pairs.size()), pairs.data(), &run.info, &refusal);
    if (nCode != 0) HintRefusal(refusal, run.info.szModel);
    return nCode;
}

int ResetMode(const Run& run) {
    Refusal refusal;
    if (ResetToDefaults(run.cmd.names, &run.info, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintUnknownName(refusal.pszOption, true);
    return nCode;
}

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

// The words typed after the program name, the last the one completed: the
// flags and mode words the reader would take there, or the arguments the
// mode's shape takes, one per line.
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

int ReportDryRun(const Run& run) {
    const std::string changes = ChangesText(run.info, run.stored);
    if (!changes.empty()) return WriteOutput(changes);
    switch (CompareWithFile(run.settings, FormatRcFile(&run.info))) {
    case Comparison::kSame:
        return 0;
    case Comparison::kDifferent:
        return WriteOutput(NormalisedOnlyText(run.rcPath));
    case Comparison::kError:
        break;
    }
    return Report(ERR_OPEN_FILE, run.rcPath.c_str());
}

}  // namespace ov
