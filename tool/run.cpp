// The run sequence of ovprintconf_<model>, driven by the table of modes:
// what each reads, whether it locks and writes, and its handler.
#include "tool/run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/funcfile.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "src_header/text.h"
#include "tool/change.h"
#include "tool/cmdline.h"
#include "tool/config.h"
#include "tool/diagnosis.h"
#include "tool/mode_table.h"
#include "tool/modes.h"
#include "tool/paths.h"
#include "tool/suggestions.h"

namespace ov {
namespace {

constexpr std::string_view kMarker = "ovprintconf_";

// The model from the program's file name, into szModel and szPrinter.
int TakeModelFromProgramName(const char* pszProgram, RcInfo& info) {
    // Only the file name counts: a directory such as /opt/ovprintconf_1.0/
    // must not lend the printer name its text.
    std::string_view program(pszProgram);
    program = BaseName(program);
    const std::size_t nMarker = program.find(kMarker);
    if (nMarker == std::string_view::npos) {
        (void)std::fputs("No printer!\n", stdout);  // the run fails with 1 either way
        HintHowToRun(DriverRoot());
        return 1;
    }
    // A longer name would be written into a settings header that no run
    // could read back.
    const std::string_view printer = program.substr(nMarker + kMarker.size());
    if (printer.size() >= RC_NAME_SIZE) return Report(ERR_MODEL_UNSUPPORTED, std::string(printer).c_str());
    printer.copy(info.szModel, printer.size());
    info.szModel[printer.size()] = '\0';
    std::memcpy(info.szPrinter, info.szModel, sizeof info.szPrinter);
    return 0;
}

int LoadCapabilities(RcInfo& info) {
    const std::string path = FuncFilePath(info.szPrinter);
    const Failure failure = ReadFuncFile(path.c_str(), &info);
    if (!failure) return 0;
    const int nCode = Report(failure, path.c_str());
    HintCapabilitiesFailed(failure, info.szModel, DriverRoot());
    return nCode;
}

int ReportMisuse(const Run& run) {
    const Misuse& misuse = run.cmd.misuse;
    const int nCode =
        Report(ERR_INVALID_OPTION, misuse.kind == Misuse::Kind::kStrayPair || misuse.kind == Misuse::Kind::kRepeatedFlag
                                       ? misuse.subject.c_str()
                                       : nullptr);
    HintMisuse(run.cmd, run.pszProgram, run.Info());
    return nCode;
}

// The mode's handler: a change changes the record (in a dry run, only the
// record), a reading mode sees it const.
int Handle(const ModeInfo& mode, Run& run) { return mode.Changes() ? mode.change(run) : mode.read(run); }

int RunMode(const ModeInfo& mode, Run& run) {
    const bool bMisused = run.cmd.misuse.kind != Misuse::Kind::kNone;
    if (mode.reads == Reads::kNothing) return bMisused ? ReportMisuse(run) : Handle(mode, run);
    if (const int nResult = TakeModelFromProgramName(run.pszProgram, run.Info())) return nResult;
    if (const int nResult = LoadCapabilities(run.Info())) return nResult;
    run.rcPath = run.cmd.rcPath.value_or(RcFilePath(run.Info().szPrinter));
    if (mode.reads == Reads::kCapabilities) return bMisused ? ReportMisuse(run) : Handle(mode, run);

    // Only a run that will change the file takes the lock; everything else
    // reads the file as the driver's other programs do, since it is
    // replaced in one step.
    if (mode.Changes() && !run.cmd.bDryRun && !bMisused) return Change(mode.change, run);
    if (const int nResult = ReadUnlocked(run, run.cmd.bDryRun || mode.bTellsStored)) return nResult;
    if (bMisused) return ReportMisuse(run);
    if (const int nResult = Handle(mode, run)) return nResult;
    if (!mode.Changes()) return 0;
    const int nResult = ReportUnwritten(run);
    if (nResult == 0) HintRealRunRefused(run.rcPath, run.settings);
    return nResult;
}

}  // namespace

int RunOvPrintConf(int argc, char** argv, const ToolConfig& config) try {
    SetDriverRoot(config.pszDriverRoot);
    if (argc <= 0) return Report(ERR_INVALID_OPTION, nullptr);
    const CommandLine cmd = ParseCommandLine(argc, argv);
    // A program that shows the messages to a person asks for the hints.
    if (cmd.bHints) ForceHints();
    Run run(cmd, argv[0], g_RcInfo);
    run.nLockTimeoutMs = config.nLockTimeoutMs;
    return RunMode(ModeOf(cmd.mode), run);
} catch (const std::bad_alloc&) {
    // Whatever the run had begun is undone by the way out: a scratch file
    // is removed, the settings file is as it was.
    return Report(ERR_NO_MEMORY, nullptr);
}

}  // namespace ov
