#include "tool/settings_lock.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "src_header/statuses.h"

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

Attempt SettingsLock::Acquire(const std::string& path, WaitBudget& budget) {
    const auto failed = [&](Step step, int nErrno) { return FileFailure(step, nErrno, File::kSettings, path); };
    for (;;) {
        m_fd = OpenRegularFd(path.c_str(), &m_stat);
        if (m_fd) break;
        // The file's owner holds a lease on it (F_SETLEASE): as busy as a
        // lock, and given up at the same deadline.
        if (errno != EWOULDBLOCK) return failed(Step::kOpen, errno);
        if (!budget.Pause()) return BusyFailure(path);
    }
    for (;;) {
        if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
        // A file system without locking (some network and FUSE ones): a run
        // there cannot exclude others, but the one-step save still keeps the
        // file whole. Any other failure ends the run.
        if (NoLockingHere(errno)) {
            if (!TakeSnapshot(m_fd.Get(), &m_snapshot)) return failed(Step::kOpen, errno);
            return {};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return failed(Step::kLock, errno);
        if (!budget.Pause()) return BusyFailure(path);
    }
    // Replaced while we waited: the caller starts over on the new file.
    if (!NamesSameFile(m_stat, path)) return StartOver{};
    // From here on, the save can tell whether anybody wrote to it.
    if (!TakeSnapshot(m_fd.Get(), &m_snapshot)) return failed(Step::kOpen, errno);
    return {};
}

}  // namespace ov
