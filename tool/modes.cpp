// The handlers the table of modes names: each reads what its mode needs
// from the run, changes the record or asks a view for its text.
#include "tool/modes.h"

#include <string>
#include <string_view>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/report.h"
#include "tool/apply.h"
#include "tool/config.h"
#include "tool/mode_table.h"
#include "tool/model_lists.h"
#include "tool/paths.h"
#include "tool/suggestions.h"
#include "tool/views.h"

namespace ov {
namespace {

// The entry a mode's name names, as every mode finds it: an option the
// tool does not show (model_lists.h) is refused as the update refuses a
// choice the model does not permit (status 11). Its index into *pIndex and
// 0, or the status to end with (reported).
int EntryNamed(std::string_view name, const Run& run, bool bModeChanges, int* pIndex) {
    const RcInfo& info = run.Info();
    const int i = FindParamByName(name, &info);
    if (i < 0) {
        const int nCode = Report(ERR_INVALID_OPTION, std::string(name).c_str());
        HintUnknownName(name, info, run.pszProgram, bModeChanges);
        return nCode;
    }
    if (!ShowsEntry(info, i)) {
        const int nCode = Report(ERR_PROHIBITED, std::string(name).c_str());
        HintHiddenOption(name, info);
        return nCode;
    }
    *pIndex = i;
    return 0;
}

}  // namespace

int HelpMode(const Run& /*run*/) { return WriteOutput(HelpText()); }

// The second line tells a build for one tree (the demo's, the tests') from
// the installed tool.
int VersionMode(const Run& /*run*/) {
    return WriteOutput("ovprintconf " + std::string(kToolVersion) + "\ndriver root: " + DriverRoot() + '\n');
}

int ListingMode(const Run& run) { return PrintUsage(run.pszProgram, &run.Info()); }

int ShowMode(const Run& run) { return WriteOutput(ShowText(run.Info(), run.stored)); }

int GetMode(const Run& run) {
    int i = -1;
    if (const int nCode = EntryNamed(run.cmd.names.front(), run, false, &i)) return nCode;
    ValueBuffer buf{};
    const std::string_view value = ValueText(run.Info(), i, buf);
    const int nResult = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run.stored, i, value)) HintFileSaysOtherwise(*stored, value);
    if (!ValuePermitted(run.Info(), i)) HintValueNotPermitted(run.Info(), i, value);
    return nResult;
}

int ChoicesMode(const Run& run) {
    if (run.cmd.names.empty()) return WriteOutput(ChoicesText(run.Info(), -1));
    int i = -1;
    if (const int nCode = EntryNamed(run.cmd.names.front(), run, false, &i)) return nCode;
    return WriteOutput(ChoicesText(run.Info(), i));
}

int JsonMode(const Run& run) { return WriteOutput(JsonText(run.Info(), run.rcPath, run.stored)); }

int ApplyPairsMode(Run& run) {
    Refusal refusal;
    if (ApplyPairs(run.cmd.pairs, &run.Info(), &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintRefusal(refusal, run.Info(), run.cmd, run.pszProgram);
    return nCode;
}

int ResetMode(Run& run) {
    // Every name first, as the update checks every pair before it saves.
    for (const std::string_view name : run.cmd.names) {
        int i = -1;
        if (const int nCode = EntryNamed(name, run, true, &i)) return nCode;
    }
    Refusal refusal;
    const int nResult = ResetToDefaults(run.cmd.names, &run.Info(), &refusal);
    OV_ASSERT(nResult == SET_OK);  // every name was found above
    return 0;
}

int ReportDryRun(const Run& run) {
    const std::string changes = ChangesText(run.Info(), run.stored);
    if (!changes.empty()) return WriteOutput(changes);
    switch (CompareWithFile(run.settings, FormatRcFile(&run.Info()))) {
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
