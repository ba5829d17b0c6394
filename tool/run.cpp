// The run sequence of ovprintconf_<model>, driven by the table of modes:
// what each reads, whether it locks and writes, and its handler.
#include "tool/run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/funcfile.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "src_header/text.h"
#include "tool/cmdline.h"
#include "tool/config.h"
#include "tool/diagnosis.h"
#include "tool/mode_table.h"
#include "tool/modes.h"
#include "tool/paths.h"
#include "tool/settings_lock.h"
#include "tool/suggestions.h"
#include "tool/views.h"

namespace ov {
namespace {

constexpr std::string_view kMarker = "ovprintconf_";

constinit ToolConfig g_config;

// Said by the tool itself: the module's report table writes nothing for
// codes above 12, and other programs rely on that.
int ReportBusy(const std::string& rcPath) {
    const std::string text = "Error: " + rcPath + " :settings file is locked by another run !!\n";
    (void)std::fwrite(text.data(), 1, text.size(), stderr);  // as ReportError, output errors are not ours to handle
    HintBusy(rcPath);
    return kExitSettingsBusy;
}

// Said by the tool, as busy is: the change is in the file, only its report
// is gone.
int ReportLost(const std::string& rcPath) {
    const std::string text = "Error: " + rcPath + " :changed, but the report could not be written !!\n";
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    HintReportLost();
    return kExitReportLost;
}

int ReportFileError(const std::string& path, int nErrno) {
    const int nCode = Report(ERR_OPEN_FILE, path.c_str());
    HintFileError(nErrno);
    return nCode;
}

// A settings file that could not be opened: its message, why, and for a
// file that is not there, how to start one.
int ReportOpenFailure(const Run& run, int nErrno) {
    const int nCode = Report(ERR_OPEN_FILE, run.rcPath.c_str());
    HintSettingsNotOpened(nErrno, run.rcPath, run.Info(), run.cmd, run.pszProgram);
    return nCode;
}

// A settings file that could not be read: its message, and why.
int ReportReadFailure(const Run& run, const Failure& failure) {
    const int nCode = Report(failure, run.rcPath.c_str());
    if (failure.step != Step::kHeader) HintFileError(failure.nErrno);
    return nCode;
}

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

// Reads the settings for a run that takes no lock.
int ReadUnlocked(Run& run, bool bNoteStored) {
    run.settings = OpenRegularFd(run.rcPath.c_str());
    if (!run.settings) {
        // A lease (F_SETLEASE) makes the open fail at once; a run that only
        // reads says "busy" rather than wait for its owner.
        if (errno == EWOULDBLOCK) return ReportBusy(run.rcPath);
        return ReportOpenFailure(run, errno);
    }
    const Failure failure = LoadRcFd(run.settings.Get(), &run.Info(), bNoteStored ? &run.stored : nullptr);
    return failure ? ReportReadFailure(run, failure) : 0;
}

// The status a step of a change ends the run with (0 to go on), or none
// when the run must start over on the file that stands at the path now.
using Outcome = std::optional<int>;

// Reads the settings of a run that changes them under the file's lock, from
// the very file that was locked; none when the path names another file by
// the time the lock is held.
Outcome ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget) {
    switch (lock.Acquire(run.rcPath, budget)) {
    case SettingsLock::Result::kBusy:
        return ReportBusy(run.rcPath);
    case SettingsLock::Result::kReplaced:
        return std::nullopt;
    case SettingsLock::Result::kCannotOpen:
        return ReportOpenFailure(run, errno);
    case SettingsLock::Result::kCannotLock:
        return ReportFileError(run.rcPath, errno);
    case SettingsLock::Result::kLocked:
    case SettingsLock::Result::kUnlocked:
        break;
    }
    const Failure failure = LoadRcFd(lock.Fd().Get(), &run.Info(), run.cmd.bReport ? &run.stored : nullptr);
    return failure ? ReportReadFailure(run, failure) : 0;
}

// Saves what was read from the file lock holds; none when another program
// replaced or changed that file meanwhile.
Outcome Save(Run& run, const SettingsLock& lock) {
    const Failure failure = SaveRcFile(run.rcPath.c_str(), &run.Info(), &lock.Snapshot());
    if (!failure) return 0;
    if (failure.step == Step::kReplaced) return std::nullopt;
    const int nCode = Report(failure, run.rcPath.c_str());
    HintSaveFailed(failure, run.rcPath, lock.Snapshot().status);
    return nCode;
}

// What a change starts from: the record as the capability file left it,
// before any settings file was read.
struct Start {
    std::array<RcParam, RC_PARAM_COUNT> params;
    char szPrinter[RC_NAME_SIZE];
};

Start StartOfChange(const RcInfo& info) {
    Start start{};
    std::copy_n(info.pParams, RC_PARAM_COUNT, start.params.begin());
    std::memcpy(start.szPrinter, info.szPrinter, sizeof start.szPrinter);
    return start;
}

void RestartFrom(const Start& start, RcInfo& info) {
    std::copy(start.params.begin(), start.params.end(), info.pParams);
    std::memcpy(info.szPrinter, start.szPrinter, sizeof start.szPrinter);
}

// The report of a run that saved nothing: failing to write it is an
// output error like any other.
int WriteReportOf(const Run& run, std::string_view before, std::string_view after, bool bDryRun) {
    if (WriteReport(run.Info(), run.rcPath, run.stored, before, after, bDryRun)) return 0;
    return Report(ERR_OPEN_FILE, "standard output");
}

// Whether the report of a saved change went out whole. Running out of
// memory for it loses the report as a closed output does; its buffer is
// freed by then, so the message that says so can still be made.
bool WroteReportOfSaved(const Run& run, std::string_view before, std::string_view after) {
    try {
        return WriteReport(run.Info(), run.rcPath, run.stored, before, after, false);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Locks and reads the file, makes the mode's change and saves it; with
// --report, tells what it changed as JSON, decided under the lock from the
// very bytes it read, so that two runs never both report one change. With
// --report, bytes that would stay the same are not written at all (without
// it, the file is saved as it is, normalised or not). None when another
// program replaced or changed the file meanwhile.
Outcome ChangeOnce(const std::function<int(Run&)>& change, Run& run, WaitBudget& budget) {
    SettingsLock lock;
    if (const Outcome read = ReadLocked(run, lock, budget); read != 0) return read;
    if (const int nResult = change(run)) return nResult == kStartOver ? Outcome() : Outcome(nResult);
    if (!run.cmd.bReport) return Save(run, lock);
    std::string before;
    if (!ReadWholeFile(lock.Fd(), &before)) return ReportFileError(run.rcPath, errno);
    const std::string after = FormatRcFile(&run.Info());
    if (before == after) return WriteReportOf(run, before, after, false);
    if (const Outcome saved = Save(run, lock); saved != 0) return saved;
    // Saved: from here on nothing may pass for a failed change, neither a
    // reader gone from the pipe nor the memory for the report running out.
    (void)std::signal(SIGPIPE, SIG_IGN);
    return WroteReportOfSaved(run, before, after) ? 0 : ReportLost(run.rcPath);
}

// The change, started over on the file that stands there now whenever a
// program that takes no lock replaced or changed it under the run, so
// that its change is kept. The only start-over loop; its one bound is the
// lock wait: once that is spent, the file is busy.
int Change(const ModeInfo& mode, Run& run) {
    const Start start = StartOfChange(run.Info());
    WaitBudget budget(g_config.nLockTimeoutMs, [&] { SayWaiting(run.rcPath); });
    for (;;) {
        if (const Outcome outcome = ChangeOnce(mode.change, run, budget)) return *outcome;
        if (!budget.Pause()) return ReportBusy(run.rcPath);
        RestartFrom(start, run.Info());
        run.stored = {};
    }
}

// What a dry run of a change shows: its text, or with --report the JSON.
int ReportUnwritten(const Run& run) {
    if (!run.cmd.bReport) return ReportDryRun(run);
    std::string before;
    if (!ReadWholeFile(run.settings, &before)) return ReportFileError(run.rcPath, errno);
    return WriteReportOf(run, before, FormatRcFile(&run.Info()), true);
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
    if (mode.reads == Reads::kCapabilities) return bMisused ? ReportMisuse(run) : Handle(mode, run);
    run.rcPath = run.cmd.rcPath.value_or(RcFilePath(run.Info().szPrinter));

    // Only a run that will change the file takes the lock; everything else
    // reads the file as the driver's other programs do, since it is
    // replaced in one step.
    if (mode.Changes() && !run.cmd.bDryRun && !bMisused) return Change(mode, run);
    if (const int nResult = ReadUnlocked(run, run.cmd.bDryRun || mode.bTellsStored)) return nResult;
    if (bMisused) return ReportMisuse(run);
    if (const int nResult = Handle(mode, run)) return nResult;
    if (!mode.Changes()) return 0;
    const int nResult = ReportUnwritten(run);
    if (nResult == 0) HintRealRunRefused(run.rcPath, run.settings);
    return nResult;
}

}  // namespace

int ReadSettingsUnlocked(Run& run) { return ReadUnlocked(run, true); }

int ChangeLockedOnce(Run& run, const std::function<int(Run&)>& change) {
    WaitBudget budget(g_config.nLockTimeoutMs, [&] { SayWaiting(run.rcPath); });
    const Outcome outcome = ChangeOnce(change, run, budget);
    return outcome ? *outcome : kStartOver;
}

int ReportChangeUnwritten(const Run& run) { return ReportUnwritten(run); }

int RunOvPrintConf(int argc, char** argv, const ToolConfig& config) try {
    g_config = config;
    SetDriverRoot(config.pszDriverRoot);
    if (argc <= 0) return Report(ERR_INVALID_OPTION, nullptr);
    const CommandLine cmd = ParseCommandLine(argc, argv);
    // A program that shows the messages to a person asks for the hints.
    if (cmd.bHints) ForceHints();
    Run run(cmd, argv[0], g_RcInfo);
    return RunMode(ModeOf(cmd.mode), run);
} catch (const std::bad_alloc&) {
    // Whatever the run had begun is undone by the way out: a scratch file
    // is removed, the settings file is as it was.
    return Report(ERR_NO_MEMORY, nullptr);
}

}  // namespace ov
