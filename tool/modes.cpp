// The handlers the table of modes names: each reads what its mode needs
// from the run, changes the record or asks a view for its text.
#include "tool/modes.h"

#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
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
// choice the model does not permit (status 11). Its index into *pIndex, or
// what failed.
Failure EntryNamed(std::string_view name, const Run& run, int* pIndex) {
    const RcInfo& info = run.Info();
    const int i = FindParamByName(name, &info);
    if (i < 0) return Failed(ERR_INVALID_OPTION, Step::kName).About(std::string(name));
    if (!ShowsEntry(info, i)) return Failed(ERR_PROHIBITED, Step::kName).About(std::string(name));
    *pIndex = i;
    return {};
}

}  // namespace

Failure HelpMode(const Run& /*run*/) { return WriteOutput(HelpText()); }

// The second line tells a build for one tree (the demo's, the tests') from
// the installed tool.
Failure VersionMode(const Run& /*run*/) {
    return WriteOutput("ovprintconf " + std::string(kToolVersion) + "\ndriver root: " + DriverRoot() + '\n');
}

Failure ListingMode(const Run& run) { return WriteOutput(UsageText(run.pszProgram, run.Info())); }

Failure ShowMode(const Run& run) { return WriteOutput(ShowText(run.Info(), run.stored)); }

Failure GetMode(const Run& run) {
    int i = -1;
    if (Failure failure = EntryNamed(run.cmd.names.front(), run, &i)) return failure;
    ValueBuffer buf{};
    const std::string_view value = ValueText(run.Info(), i, buf);
    Failure written = WriteOutput(std::string(value) + '\n');
    if (const auto stored = FileSaysOtherwise(run.stored, i, value)) HintFileSaysOtherwise(*stored, value);
    if (!ValuePermitted(run.Info(), i)) HintValueNotPermitted(run.Info(), i, value);
    return written;
}

Failure ChoicesMode(const Run& run) {
    if (run.cmd.names.empty()) return WriteOutput(ChoicesText(run.Info(), -1));
    int i = -1;
    if (Failure failure = EntryNamed(run.cmd.names.front(), run, &i)) return failure;
    return WriteOutput(ChoicesText(run.Info(), i));
}

Failure JsonMode(const Run& run) { return WriteOutput(JsonText(run.Info(), run.rcPath, run.stored)); }

Failure ApplyPairsMode(Run& run) {
    const std::span<char* const> words = run.cmd.pairWords;
    if (words.empty()) return {};
    // The walk of the driver's own phase, on the pairs as the command line
    // gave them; the word before them stands for argument 0.
    const int argc = static_cast<int>(words.size()) + 1;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): the walk reads the words, never writes them
    char** argv = const_cast<char**>(words.data() - 1);
    if (ApplyCommandParameters(argc, argv, &run.Info(), &run.refusal) == 0) return {};
    return RefusalFailure(run.refusal);
}

Failure ResetMode(Run& run) {
    // Every name first, as the update checks every pair before it saves.
    std::vector<int> entries;
    for (const std::string_view name : run.cmd.names) {
        int i = -1;
        if (Failure failure = EntryNamed(name, run, &i)) return failure;
        entries.push_back(i);
    }
    ResetToDefaults(entries, &run.Info());
    return {};
}

Failure ReportDryRun(const Run& run) {
    const std::string changes = ChangesText(run.Info(), run.stored);
    if (!changes.empty()) return WriteOutput(changes);
    switch (CompareWithFile(run.settings, FormatRcFile(&run.Info()))) {
    case Comparison::kSame:
        return {};
    case Comparison::kDifferent:
        return WriteOutput(NormalisedOnlyText(run.rcPath));
    case Comparison::kError:
        break;
    }
    return FileFailure(Step::kRead, errno, File::kSettings, run.rcPath);
}

}  // namespace ov
