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

// The hint a failure calls for, chosen by its step and, on a file, by
// which file it was and the reason.
void HintFor(const Failure& failure, const Run& run) {
    switch (failure.step) {
    case Step::kProgramName:
        if (failure.nCode == ERR_OPEN_FILE) HintHowToRun(DriverRoot());
        return;
    case Step::kMisuse:
        HintMisuse(run.cmd, run.pszProgram, run.Info());
        return;
    case Step::kPair:
        HintRefusal(run.refusal, run.Info(), run.cmd, run.pszProgram);
        return;
    case Step::kName:
        if (failure.nCode == ERR_PROHIBITED) {
            HintHiddenOption(*failure.subject, run.Info());
        } else {
            HintUnknownName(*failure.subject, run.Info(), run.pszProgram, ModeOf(run.cmd.mode).Changes());
        }
        return;
    case Step::kBusy:
        HintBusy(run.rcPath);
        return;
    case Step::kReportLost:
        HintReportLost();
        return;
    case Step::kEditTerminal:
        HintEditNeedsTerminal();
        return;
    case Step::kEditorStart:
        HintFileError(failure.nErrno);
        return;
    case Step::kOutput:
    case Step::kNoMemory:
    case Step::kEditorEnd:
    case Step::kEditChanged:
    case Step::kAnswered:
    case Step::kNone:
        return;
    case Step::kOpen:
    case Step::kRead:
    case Step::kHeader:
    case Step::kLock:
    case Step::kScratch:
    case Step::kWrite:
    case Step::kAccess:
    case Step::kRename:
        break;
    }
    switch (failure.file) {
    case File::kCapabilities:
        HintCapabilitiesFailed(failure, run.Info().szModel, DriverRoot());
        return;
    case File::kSettings:
        if (failure.step == Step::kOpen) {
            HintSettingsNotOpened(failure.nErrno, run.rcPath, run.Info(), run.cmd, run.pszProgram);
        } else if (failure.step == Step::kRead || failure.step == Step::kLock) {
            HintFileError(failure.nErrno);
        } else if (failure.step != Step::kHeader) {
            HintSaveFailed(failure, run.rcPath, run.readStatus);
        }
        return;
    case File::kEditCopy:
        HintFileError(failure.nErrno);
        return;
    case File::kNone:
        return;
    }
}

// A failure of a file of the run, with the errno the failing call left.
Failure FailureOf(const Run& run, Step step, int nErrno) {
    return FileFailure(step, nErrno, File::kSettings, run.rcPath);
}

// The model from the program's file name, into szModel and szPrinter.
Failure TakeModelFromProgramName(const char* pszProgram, RcInfo& info) {
    // Only the file name counts: a directory such as /opt/ovprintconf_1.0/
    // must not lend the printer name its text.
    std::string_view program(pszProgram);
    program = BaseName(program);
    const std::size_t nMarker = program.find(kMarker);
    if (nMarker == std::string_view::npos) return Failed(ERR_OPEN_FILE, Step::kProgramName);
    // A longer name would be written into a settings header that no run
    // could read back.
    const std::string_view printer = program.substr(nMarker + kMarker.size());
    if (printer.size() >= RC_NAME_SIZE) {
        return Failed(ERR_MODEL_UNSUPPORTED, Step::kProgramName).About(std::string(printer));
    }
    printer.copy(info.szModel, printer.size());
    info.szModel[printer.size()] = '\0';
    std::memcpy(info.szPrinter, info.szModel, sizeof info.szPrinter);
    return {};
}

Failure LoadCapabilities(RcInfo& info) { return ReadFuncFile(FuncFilePath(info.szPrinter).c_str(), &info); }

// The settings read from fd into the run; a failure names the run's file.
Failure LoadSettings(Run& run, int fd, bool bNoteStored) {
    Failure failure = LoadRcFd(fd, &run.Info(), bNoteStored ? &run.stored : nullptr);
    if (failure) failure.subject = run.rcPath;
    return failure;
}

// Reads the settings for a run that takes no lock.
Failure ReadUnlocked(Run& run, bool bNoteStored) {
    run.settings = OpenRegularFd(run.rcPath.c_str());
    if (!run.settings) {
        const int nErrno = errno;
        // A lease (F_SETLEASE) makes the open fail at once; a run that only
        // reads says "busy" rather than wait for its owner.
        if (nErrno == EWOULDBLOCK) {
            return BusyFailure(run.rcPath);
        }
        return FailureOf(run, Step::kOpen, nErrno);
    }
    return LoadSettings(run, run.settings.Get(), bNoteStored);
}

// Reads the settings of a run that changes them under the file's lock, from
// the very file that was locked; starts over when the path names another
// file by the time the lock is held.
Attempt ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget) {
    Attempt locked = lock.Acquire(run.rcPath, budget);
    if (!locked.Done()) return locked;
    run.readStatus = lock.Snapshot().status;
    return LoadSettings(run, lock.Fd().Get(), run.cmd.bReport);
}

// Saves what was read from the file lock holds; starts over when another
// program replaced or changed that file meanwhile.
Attempt Save(Run& run, const SettingsLock& lock) {
    return SaveRcFile(run.rcPath.c_str(), &run.Info(), &lock.Snapshot());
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
Failure WriteReportOf(const Run& run, std::string_view before, std::string_view after, bool bDryRun) {
    if (WriteReport(run.Info(), run.rcPath, run.stored, before, after, bDryRun)) return {};
    return OutputFailure();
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
// it, the file is saved as it is, normalised or not). Starts over when
// another program replaced or changed the file meanwhile.
Attempt ChangeOnce(const RecordChange& change, Run& run, WaitBudget& budget) {
    SettingsLock lock;
    if (Attempt read = ReadLocked(run, lock, budget); !read.Done()) return read;
    if (Attempt changed = change(run); !changed.Done()) return changed;
    if (!run.cmd.bReport) return Save(run, lock);
    std::string before;
    if (!ReadWholeFile(lock.Fd(), &before)) return FailureOf(run, Step::kRead, errno);
    const std::string after = FormatRcFile(&run.Info());
    if (before == after) return WriteReportOf(run, before, after, false);
    if (Attempt saved = Save(run, lock); !saved.Done()) return saved;
    // Saved: from here on nothing may pass for a failed change, neither a
    // reader gone from the pipe nor the memory for the report running out.
    (void)std::signal(SIGPIPE, SIG_IGN);
    if (WroteReportOfSaved(run, before, after)) return {};
    return Failed(kExitReportLost, Step::kReportLost).About(run.rcPath);
}

WaitBudget BudgetOf(const Run& run) {
    return WaitBudget(g_config.nLockTimeoutMs, [&run] { SayWaiting(run.rcPath); });
}

// The change, started over on the file that stands there now whenever a
// program that takes no lock replaced or changed it under the run, so
// that its change is kept. The only start-over loop; its one bound is the
// lock wait: once that is spent, the file is busy.
Failure Change(const ModeInfo& mode, Run& run) {
    const Start start = StartOfChange(run.Info());
    WaitBudget budget = BudgetOf(run);
    for (;;) {
        Attempt attempt = ChangeOnce(mode.change, run, budget);
        if (!attempt.StartsOver()) return attempt.TakeFailure();
        if (!budget.Pause()) {
            return BusyFailure(run.rcPath);
        }
        RestartFrom(start, run.Info());
        run.stored = {};
    }
}

// What a dry run of a change shows: its text, or with --report the JSON.
Failure ReportUnwritten(const Run& run) {
    if (!run.cmd.bReport) return ReportDryRun(run);
    std::string before;
    if (!ReadWholeFile(run.settings, &before)) return FailureOf(run, Step::kRead, errno);
    return WriteReportOf(run, before, FormatRcFile(&run.Info()), true);
}

Failure MisuseFailure(const Run& run) {
    const Misuse& misuse = run.cmd.misuse;
    Failure failure = Failed(ERR_INVALID_OPTION, Step::kMisuse);
    if (misuse.kind == Misuse::Kind::kStrayPair || misuse.kind == Misuse::Kind::kRepeatedFlag) {
        failure.subject = misuse.subject;
    }
    return failure;
}

// The mode's handler: a change changes the record (in a dry run, only the
// record), a reading mode sees it const.
Failure Handle(const ModeInfo& mode, Run& run) { return mode.Changes() ? mode.change(run) : mode.read(run); }

Failure RunMode(const ModeInfo& mode, Run& run) {
    const bool bMisused = run.cmd.misuse.kind != Misuse::Kind::kNone;
    if (mode.reads == Reads::kNothing) return bMisused ? MisuseFailure(run) : Handle(mode, run);
    if (Failure failure = TakeModelFromProgramName(run.pszProgram, run.Info())) return failure;
    if (Failure failure = LoadCapabilities(run.Info())) return failure;
    // The one place the settings path is worked out, for every mode that
    // may read the file (--edit reads it itself).
    run.rcPath = run.cmd.rcPath.value_or(RcFilePath(run.Info().szPrinter));
    if (mode.reads == Reads::kCapabilities) return bMisused ? MisuseFailure(run) : Handle(mode, run);

    // Only a run that will change the file takes the lock; everything else
    // reads the file as the driver's other programs do, since it is
    // replaced in one step.
    if (mode.Changes() && !run.cmd.bDryRun && !bMisused) return Change(mode, run);
    if (Failure failure = ReadUnlocked(run, run.cmd.bDryRun || mode.bTellsStored)) return failure;
    if (bMisused) return MisuseFailure(run);
    if (Failure failure = Handle(mode, run)) return failure;
    if (!mode.Changes()) return {};
    Failure failure = ReportUnwritten(run);
    if (!failure) HintRealRunRefused(run.rcPath, run.settings);
    return failure;
}

}  // namespace

int ReportFailure(const Failure& failure, const Run& run) {
    if (!failure) return 0;
    WriteMessageOf(failure);
    HintFor(failure, run);
    return failure.nCode;
}

Failure ReadSettingsUnlocked(Run& run) { return ReadUnlocked(run, true); }

Attempt ChangeLockedOnce(Run& run, const RecordChange& change) {
    WaitBudget budget = BudgetOf(run);
    return ChangeOnce(change, run, budget);
}

Failure ReportChangeUnwritten(const Run& run) { return ReportUnwritten(run); }

int RunOvPrintConf(int argc, char** argv, const ToolConfig& config) {
    g_config = config;
    SetDriverRoot(config.pszDriverRoot);
    // Nothing to tell a run without even a program name but its message.
    if (argc <= 0) {
        WriteMessageOf(Failed(ERR_INVALID_OPTION, Step::kMisuse));
        return ERR_INVALID_OPTION;
    }
    const Failure noMemory = Failed(ERR_NO_MEMORY, Step::kNoMemory);
    try {
        const CommandLine cmd = ParseCommandLine(argc, argv);
        // A program that shows the messages to a person asks for the hints.
        if (cmd.bHints) ForceHints();
        Run run(cmd, argv[0], g_RcInfo);
        try {
            return ReportFailure(RunMode(ModeOf(cmd.mode), run), run);
        } catch (const std::bad_alloc&) {
            // Whatever the run had begun is undone by the way out: a
            // scratch file is removed, the settings file is as it was.
            return ReportFailure(noMemory, run);
        }
    } catch (const std::bad_alloc&) {
        WriteMessageOf(noMemory);  // allocates nothing
        return ERR_NO_MEMORY;
    }
}

}  // namespace ov
