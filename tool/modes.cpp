// The handlers the table of modes names: each reads what its mode needs
// from the run, changes the record or asks a view for its text.
#include "tool/modes.h"

#include <string>
#include <string_view>
#include <vector>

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

// The view need not end in a null, so a std::string copy supplies the C string. The code is kept
// before the hint so that the hint cannot alter the exit status.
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
    // front() needs at least one name; nothing here checks for an empty list.
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name, &run.info);
    if (i < 0) return ReportUnknownName(name);
    ValueBuffer buf{};
    const std::string_view value = ValueText(run.info, i, buf);
    // The value goes out before the hint, and a failed write still decides the status.
    const int nResult = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run.stored, i, value)) HintFileSaysOtherwise(*stored, value);
    return nResult;
}

int ChoicesMode(const Run& run) {
    // Entry indexes start at 0, so -1 marks a call that named no option.
    if (run.cmd.names.empty()) return WriteOutput(ChoicesText(run.info, -1));
    const std::string_view name = run.cmd.names.front();
    const int i = FindParamByName(name, &run.info);
    if (i < 0) return ReportUnknownName(name);
    return WriteOutput(ChoicesText(run.info, i));
}

int JsonMode(const Run& run) { return WriteOutput(JsonText(run.info, run.rcPath, run.stored)); }

// run is const, but its info member is a reference, so the record can still be changed through it.
int ApplyPairsMode(const Run& run) {
    Refusal refusal;
    // data() on the const vector would not convert to char**. The copy holds the same pointers,
    // not new strings.
    std::vector<char*> pairs = run.cmd.pairs;
    const int nCode = ApplyCommandParameters(static_cast<int>(pairs.size()), pairs.data(), &run.info, &refusal);
    if (nCode != 0) HintRefusal(refusal, run.info.szModel);
    return nCode;
}

int ResetMode(const Run& run) {
    Refusal refusal;
    // The result here is a setter result, not an exit status; ReportRefusal turns the refusal into
    // one.
    if (ResetToDefaults(run.cmd.names, &run.info, &refusal) == SET_OK) return 0;
    const int nCode = ReportRefusal(refusal);
    HintUnknownName(refusal.pszOption, true);
    return nCode;
}

// Needs the handler's change already made in run.info. Changed values take precedence; only
// without them are the file's bytes compared with the formatted record, and identical bytes print
// nothing and return 0.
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
    // Reached only when the comparison itself failed, so an unreadable file never passes for an
    // unchanged one.
    return Report(ERR_OPEN_FILE, run.rcPath.c_str());
}

}  // namespace ov
