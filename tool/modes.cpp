// The handlers the table of modes names: each reads what its mode needs
// from the run, changes the record or asks a view for its text.
#include "tool/modes.h"

#include <string>
#include <string_view>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/report.h"
#include "tool/apply.h"
#include "tool/config.h"
#include "tool/hints.h"
#include "tool/mode_table.h"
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

int ListingMode(const Run& run) { return PrintUsage(run.pszProgram, &g_RcInfo); }

int ShowMode(const Run& run) { return WriteOutput(ShowText(run.stored)); }

int GetMode(const Run& run) {
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name);
    if (i < 0) return ReportUnknownName(name);
    ValueBuffer buf{};
    const std::string_view value = ValueText(i, buf);
    const int nResult = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run.stored, i, value)) HintFileSaysOtherwise(*stored, value);
    return nResult;
}

int ChoicesMode(const Run& run) {
    if (run.cmd.names.empty()) return WriteOutput(ChoicesText(-1));
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name);
    if (i < 0) return ReportUnknownName(name);
    return WriteOutput(ChoicesText(i));
}

int JsonMode(const Run& run) { return WriteOutput(JsonText(run.rcPath, run.stored)); }

int ApplyPairsMode(const Run& run) {
    Refusal refusal;
    const std::vector<char*>& pairs = run.cmd.pairs;
    if (WalkCommandPairs(static_cast<int>(pairs.size()), pairs.data(), &g_RcInfo, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintRefusal(refusal, g_RcInfo.szModel);
    return nCode;
}

int ResetMode(const Run& run) {
    Refusal refusal;
    if (ResetToDefaults(run.cmd.names, &g_RcInfo, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintUnknownName(refusal.pszOption, true);
    return nCode;
}

int ReportDryRun(const Run& run) {
    const std::string changes = ChangesText(run.stored);
    if (!changes.empty()) return WriteOutput(changes);
    switch (CompareWithFile(run.settings, FormatRcFile(&g_RcInfo))) {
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
