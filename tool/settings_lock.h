// An exclusive lock on a settings file, held while the SettingsLock lives,
// and the time a run may wait for its turn.
//
// The lock is flock(2) on the settings file itself, taken before the file is
// read and held until the run ends. The writer replaces the file by a
// rename, so a run that waited may wake holding the lock of a file that no
// longer stands at the path: it then starts over on the file that does.
// Only those who can open the settings file can hold its lock, so nobody
// else can delay a run; and since a reader needs no lock (the file changes
// in one step), read-only runs never wait at all. A program that replaces
// the file without the lock is caught by the save, which never renames
// over a file other than the one it read (see replacement.h): the run then
// starts over, within the same wait.
#ifndef OVPRINTCONF_TOOL_SETTINGS_LOCK_H
#define OVPRINTCONF_TOOL_SETTINGS_LOCK_H

#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "src_header/failure.h"
#include "src_header/fdutil.h"

namespace ov {

// How long one run may wait, in all, for its turn: for a lock, for a lease,
// and for a quiet moment when others replaced the file under it. The clock
// starts at the first wait, so a run that never waits never reads it.
class WaitBudget {
public:
    // onWaiting runs once when a second has passed.
    explicit WaitBudget(int nTimeoutMs, std::function<void()> onWaiting = nullptr)
        : m_timeout(nTimeoutMs), m_onWaiting(std::move(onWaiting)) {}
    // Sleeps a little (longer each time, up to 16 ms); false, without
    // sleeping, once the budget is spent.
    bool Pause();

private:
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds m_timeout;
    std::function<void()> m_onWaiting;
    std::optional<Clock::time_point> m_start;
    timespec m_pause{0, 1'000'000};
};

class SettingsLock {
public:
    // Done when the lock is held and the path names the locked file, or
    // when the file system has no locking (opened, nothing held). Starts
    // over when the lock is held but the path names another file now.
    // Fails at Step::kBusy when another run held it (or a lease) for the
    // whole wait, at Step::kOpen when the file cannot be opened as a regular
    // file, at Step::kLock when flock(2) failed for another reason than the
    // wait; the failure names path.
    Attempt Acquire(const std::string& path, WaitBudget& budget);
    // The descriptor of the file that was locked (or opened): the run
    // reads the settings from it.
    const UniqueFd& Fd() const { return m_fd; }
    // Its status and bytes just before it was read, for the save's check
    // that the path still names it and that nobody has written to it since.
    const FileSnapshot& Snapshot() const { return m_snapshot; }

private:
    UniqueFd m_fd;
    struct stat m_stat {};  // as opened, to see whether the path still names it
    FileSnapshot m_snapshot;
};

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_SETTINGS_LOCK_H
