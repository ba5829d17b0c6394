// The lock that keeps two runs that change one settings file from losing
// each other's change.
//
// The lock is flock(2) on the settings file itself, taken before the file is
// read and held while the SettingsLock lives (until the run ends). The writer replaces the file by a
// rename, so a run that waited may wake holding the lock of a file that no
// longer stands at the path: it then starts again on the file that does.
// Only those who can open the settings file can hold its lock, so nobody
// else can delay a run; and since a reader needs no lock (the file changes
// in one step), read-only runs never wait at all.
#include "tool/settings_lock.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>

#include "src_header/fileutil.h"

namespace ov {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path still names the file open at fd.
bool StillAtPath(const UniqueFd& fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd.Get(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// A file system without locking (some network and FUSE ones): a run there
// cannot exclude others, but the one-step save still keeps the file whole.
// Any other failure ends the run.
bool NoLockingHere(int nErrno) { return nErrno == ENOLCK || nErrno == EOPNOTSUPP || nErrno == EINVAL; }

}  // namespace

SettingsLock::Result SettingsLock::Acquire(const std::string& path, int nTimeoutMs,
                                           const std::function<void()>& onWaiting) {
    using Clock = std::chrono::steady_clock;
    // The clock starts at the first wait: a lock that is free (nearly always)
    // costs no reading of it.
    std::optional<Clock::time_point> start;
    bool bToldWaiting = onWaiting == nullptr;
    timespec pause{0, 1'000'000};
    for (;;) {
        const auto wait = [&] {
            const Clock::time_point now = Clock::now();
            if (!start) start = now;
            if (now >= *start + std::chrono::milliseconds(nTimeoutMs)) return false;
            if (!bToldWaiting && now - *start >= std::chrono::seconds(1)) {
                bToldWaiting = true;
                onWaiting();
            }
            (void)::nanosleep(&pause, nullptr);  // an early wake-up only polls sooner
            if (pause.tv_nsec < 16'000'000) pause.tv_nsec *= 2;
            return true;
        };
        m_fd = OpenRegularFd(path.c_str());
        if (!m_fd) {
            // The file's owner holds a lease on it (F_SETLEASE): as busy as
            // a lock, and given up at the same deadline.
            if (errno != EWOULDBLOCK) return Result::kCannotOpen;
            if (!wait()) return Result::kBusy;
            continue;
        }
        for (;;) {
            if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
            if (NoLockingHere(errno)) return Result::kUnlocked;
            if (errno != EWOULDBLOCK && errno != EINTR) return Result::kCannotLock;
            if (!wait()) return Result::kBusy;
        }
        if (StillAtPath(m_fd, path)) return Result::kLocked;
        // Replaced while we waited; the new file may already be free.
    }
}

}  // namespace ov
