// The steps of a change to the settings file, and the update's loop over
// them (see change.h).
#include "tool/change.h"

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
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "tool/diagnosis.h"
#include "tool/modes.h"
#include "tool/run.h"
#include "tool/settings_lock.h"
#include "tool/views.h"

namespace ov {
namespace {

// Said by the tool, as busy is: the change is in the file, only its report
// is gone.
int ReportLost(const std::string& rcPath) {
    const std::string text = "Error: " + rcPath + " :changed, but the report could not be written !!\n";
    (void)std::fwrite(text.data(), 1, text.size(), stderr);
    HintReportLost();
    return kExitReportLost;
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

}  // namespace

WaitBudget LockWait(const Run& run) {
    return WaitBudget(run.nLockTimeoutMs, [&run] { SayWaiting(run.rcPath); });
}

int ReportBusy(const std::string& rcPath) {
    const std::string text = "Error: " + rcPath + " :settings file is locked by another run !!\n";
    (void)std::fwrite(text.data(), 1, text.size(), stderr);  // as ReportError, output errors are not ours to handle
    HintBusy(rcPath);
    return kExitSettingsBusy;
}

int ReportFileError(const std::string& path, int nErrno) {
    const int nCode = Report(ERR_OPEN_FILE, path.c_str());
    HintFileError(nErrno);
    return nCode;
}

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

Outcome Lock(const Run& run, SettingsLock& lock, WaitBudget& budget) {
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
    return 0;
}

Outcome ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget) {
    if (const Outcome locked = Lock(run, lock, budget); locked != 0) return locked;
    const Failure failure = LoadRcFd(lock.Fd().Get(), &run.Info(), run.cmd.bReport ? &run.stored : nullptr);
    return failure ? ReportReadFailure(run, failure) : 0;
}

Outcome Save(Run& run, const SettingsLock& lock) {
    const Failure failure = SaveRcFile(run.rcPath.c_str(), &run.Info(), &lock.Snapshot());
    if (!failure) return 0;
    if (failure.step == Step::kReplaced) return std::nullopt;
    return ReportSaveFailure(run, failure, lock.Snapshot().status);
}

int ReportSaveFailure(const Run& run, const Failure& failure, const struct stat& old) {
    const int nCode = Report(failure, run.rcPath.c_str());
    HintSaveFailed(failure, run.rcPath, old);
    return nCode;
}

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

int Change(const std::function<int(Run&)>& change, Run& run) {
    const Start start = StartOfChange(run.Info());
    WaitBudget budget = LockWait(run);
    for (;;) {
        if (const Outcome outcome = ChangeOnce(change, run, budget)) return *outcome;
        if (!budget.Pause()) return ReportBusy(run.rcPath);
        RestartFrom(start, run.Info());
        run.stored = {};
    }
}

int ReportUnwritten(const Run& run) {
    if (!run.cmd.bReport) return ReportDryRun(run);
    std::string before;
    if (!ReadWholeFile(run.settings, &before)) return ReportFileError(run.rcPath, errno);
    return WriteReportOf(run, before, FormatRcFile(&run.Info()), true);
}

}  // namespace ov
