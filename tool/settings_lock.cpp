// The lock that keeps two runs that change one settings file from losing
// each other's change.
//
// The lock is flock(2) on the settings file itself, taken before the file is
// read and held until the process ends. The writer replaces the file by a
// rename, so a run that waited may wake holding the lock of a file that no
// longer stands at the path: it then starts again on the file that does.
// Only those who can open the settings file can hold its lock, so nobody
// else can delay a run; and since a reader needs no lock (the file changes
// in one step), read-only runs never wait at all.
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "src_header/fileutil.h"
#include "tool/ovprintconf.h"

namespace ov {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the path still names the file open at fd.
bool StillAtPath(const UniqueFd& fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd.Get(), &opened) == 0 && ::stat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// A file system without locking (some network and FUSE ones): the run goes
// on as a single run always did. Any other failure ends it.
bool NoLockingHere(int nErrno) { return nErrno == ENOLCK || nErrno == EOPNOTSUPP || nErrno == EINVAL; }

}  // namespace

SettingsLock::Result SettingsLock::Acquire(const std::string& path, int nTimeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(nTimeoutMs);
    timespec pause{0, 1'000'000};
    for (;;) {
        m_fd = OpenRegularFd(path.c_str());
        if (!m_fd) return Result::kCannotOpen;
        for (;;) {
            if (::flock(m_fd.Get(), LOCK_EX | LOCK_NB) == 0) break;
            if (NoLockingHere(errno)) return Result::kLocked;
            if (errno != EWOULDBLOCK && errno != EINTR) return Result::kCannotLock;
            if (Clock::now() >= deadline) return Result::kBusy;
            (void)::nanosleep(&pause, nullptr);  // an early wake-up only polls sooner
            if (pause.tv_nsec < 16'000'000) pause.tv_nsec *= 2;
        }
        if (StillAtPath(m_fd, path)) return Result::kLocked;
        // Replaced while we waited; the new file may already be free.
    }
}

}  // namespace ov
