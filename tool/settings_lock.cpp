#include "tool/settings_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace ov {

bool WaitBudget::Pause() {
    const Clock::time_point now = Clock::now();
    if (!m_start) m_start = now;
    if (now >= *m_start + m_timeout) return false;
    if (m_onWaiting && now - *m_start >= std::chrono::seconds(1)) {
        m_onWaiting();
        m_onWaiting = nullptr;
    }
    // Runs that met at one moment should not meet again at the next: a
    // pause that differs a little between processes spreads them out.
    timespec pause = m_pause;
    // Unsigned: the product wraps instead of overflowing a 32-bit long.
    pause.tv_nsec += static_cast<long>((static_cast<unsigned long>(::getpid()) * 7919UL) % 500'000UL);
    (void)::nanosleep(&pause, nullptr);  // an early wake-up only polls sooner
    if (m_pause.tv_nsec < 16'000'000) m_pause.tv_nsec *= 2;
    return true;
}

SettingsLock::Result SettingsLock::Acquire(const std::string& path, WaitBudget& budget) {
    for (;;) {
        m_fd = OpenRegularFd(path.c_str(), &m_stat);
        if (m_fd) break;
        // The file's owner holds a lease on it (F_SETLEASE): as busy as a
        // lock, and given up at the same deadline.
        if (errno != EWOULDBLOCK) return Result::kCannotOpen;
        if (!budget.Pause()) return Result::kBusy;
    }
    for (;;) {
        if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
        // A file system without locking (some network and FUSE ones): a run
        // there cannot exclude others, but the one-step save still keeps the
        // file whole. Any other failure ends the run.
        if (NoLockingHere(errno)) {
            return TakeSnapshot(m_fd.Get(), &m_snapshot) ? Result::kUnlocked : Result::kCannotOpen;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return Result::kCannotLock;
        if (!budget.Pause()) return Result::kBusy;
    }
    // Replaced while we waited: the caller starts over on the new file.
    if (!NamesSameFile(m_stat, path)) return Result::kReplaced;
    // From here on, the save can tell whether anybody wrote to it.
    return TakeSnapshot(m_fd.Get(), &m_snapshot) ? Result::kLocked : Result::kCannotOpen;
}

}  // namespace ov
