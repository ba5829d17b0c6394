// The steps of a change to the settings file, and the update's loop over
// them (see change.h).
#include "tool/change.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"
#include "src_header/statuses.h"
#include "tool/diagnosis.h"
#include "tool/modes.h"
#include "tool/run.h"
#include "tool/settings_lock.h"
#include "tool/views.h"

namespace ov {
namespace {

// A failure of a file of the run, with the errno the failing call left.
Failure FailureOf(const Run& run, Step step, int nErrno) {
    return FileFailure(step, nErrno, File::kSettings, run.rcPath);
}

// The settings read from fd into the run; a failure names the run's file.
Failure LoadSettings(Run& run, int fd, bool bNoteStored) {
    Failure failure = LoadRcFd(fd, &run.Info(), bNoteStored ? &run.stored : nullptr);
    if (failure) failure.subject = run.rcPath;
    return failure;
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

}  // namespace

WaitBudget LockWait(const Run& run) {
    return WaitBudget(run.nLockTimeoutMs, [&run] { SayWaiting(run.rcPath); });
}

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

Attempt Lock(const Run& run, SettingsLock& lock, WaitBudget& budget) { return lock.Acquire(run.rcPath, budget); }

Attempt ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget) {
    if (Attempt locked = Lock(run, lock, budget); !locked.Done()) return locked;
    run.readStatus = lock.Snapshot().status;
    return LoadSettings(run, lock.Fd().Get(), run.cmd.bReport);
}

Attempt Save(Run& run, const SettingsLock& lock) {
    return SaveRcFile(run.rcPath.c_str(), &run.Info(), &lock.Snapshot());
}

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

Failure Change(const RecordChange& change, Run& run) {
    const Start start = StartOfChange(run.Info());
    WaitBudget budget = LockWait(run);
    for (;;) {
        Attempt attempt = ChangeOnce(change, run, budget);
        if (!attempt.StartsOver()) return attempt.TakeFailure();
        if (!budget.Pause()) {
            return BusyFailure(run.rcPath);
        }
        RestartFrom(start, run.Info());
        run.stored = {};
    }
}

Failure ReportUnwritten(const Run& run) {
    if (!run.cmd.bReport) return ReportDryRun(run);
    std::string before;
    if (!ReadWholeFile(run.settings, &before)) return FailureOf(run, Step::kRead, errno);
    return WriteReportOf(run, before, FormatRcFile(&run.Info()), true);
}

}  // namespace ov
