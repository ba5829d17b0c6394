#include "src_header/fileutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "src_header/ovassert.h"

namespace ov {

namespace {

// "<name>.ovprintconf-new.XXXXXX", or ".ovprintconf-new.XXXXXX" for names
// too long for the suffix.
constexpr std::string_view kScratchSuffix = ".ovprintconf-new";
constexpr std::string_view kShortPrefix = ".ovprintconf-new.";
constexpr std::string_view kRandomChars = "XXXXXX";

}  // namespace

void UniqueFd::Reset(int fd) noexcept {
    // Readers, locks and rolled-back scratch files: a failing close loses
    // nothing. The writer that must know uses Close().
    if (m_fd >= 0) (void)::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::Close() noexcept { return ::close(Release()) == 0; }

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

UniqueFd OpenRegularFd(const char* pszPath) noexcept {
    // O_NONBLOCK: opening a FIFO must not hang the run waiting for a writer.
    UniqueFd fd(::open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return fd;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return {};
    }
    return fd;
}

FilePtr StreamOfBytes(std::string_view bytes) noexcept {
    // fmemopen of an empty buffer is not portable: that reads /dev/null.
    if (bytes.empty()) return FilePtr(std::fopen("/dev/null", "re"));
    // Opened for reading only: the buffer is never written.
    return FilePtr(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

Comparison CompareWithFile(const UniqueFd& fd, std::string_view expected) noexcept {
    char buf[16384];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = ::pread(fd.Get(), buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Comparison::kError;
        if (n == 0) return expected.empty() ? Comparison::kSame : Comparison::kDifferent;
        const auto size = static_cast<std::size_t>(n);
        if (size > expected.size() || expected.compare(0, size, buf, size) != 0) return Comparison::kDifferent;
        expected.remove_prefix(size);
        offset += n;
    }
}

bool WriteAll(int fd, std::string_view data) noexcept {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void SyncDirectory(const std::string& dir) noexcept {
    const UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) (void)::fsync(fd.Get());  // best effort, see the header
}

namespace {

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// flock(2) fails so on a file system that has no locking at all (some
// network and FUSE ones).
bool NoLockingHere(int nErrno) { return nErrno == ENOLCK || nErrno == EOPNOTSUPP || nErrno == EINVAL; }

std::string_view BaseOf(std::string_view path) { return path.substr(path.rfind('/') + 1); }

bool IsRandomPart(std::string_view text) {
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    return text.size() == kRandomChars.size() && text.find_first_not_of(kAlphabet) == std::string_view::npos;
}

// Whether the name fits the directory entry limit with the scratch suffix.
bool HasRoomForSuffix(std::string_view base) {
    return base.size() + kScratchSuffix.size() + 1 + kRandomChars.size() <= NAME_MAX;
}

// Whether name, in the directory of a file called base, is a scratch file
// some replacement of that file may have left.
bool IsScratchNameFor(std::string_view name, std::string_view base) noexcept {
    if (!HasRoomForSuffix(base)) {
        // Long names share the short scratch name of their directory.
        return name.size() == kShortPrefix.size() + kRandomChars.size() && name.starts_with(kShortPrefix) &&
               IsRandomPart(name.substr(kShortPrefix.size()));
    }
    if (!name.starts_with(base)) return false;
    name.remove_prefix(base.size());
    if (!name.starts_with(kScratchSuffix)) return false;
    name.remove_prefix(kScratchSuffix.size());
    // The fixed name of older versions, or ours with its random part.
    return name.empty() || (name.starts_with('.') && IsRandomPart(name.substr(1)));
}

// Removes the leftover at dirFd/name if no live replacement owns it: its
// flock can be taken at once. A leftover this user cannot open, lock or
// remove stays.
void RemoveIfAbandoned(int dirFd, const char* pszName) noexcept {
    const UniqueFd fd(::openat(dirFd, pszName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return;
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return;  // alive, or nothing can be proved
    // Locked: its creator is gone. Remove it only if the name still names
    // it (another replacement may have removed it and reused the name).
    struct stat named {};
    if (::fstatat(dirFd, pszName, &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, named)) return;
    (void)::unlinkat(dirFd, pszName, 0);  // another user's, in a sticky directory: it stays
}

void RemoveAbandonedScratchFiles(const std::string& dir, std::string_view base) noexcept {
    // Read with getdents64 into a buffer on the stack: every save looks, and
    // opendir would allocate 32 KB for a directory of a few names.
    const UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return;  // the creation will show a real problem
    alignas(dirent64) char buf[4096];
    for (;;) {
        const ssize_t n = ::getdents64(dirFd.Get(), buf, sizeof buf);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* pEntry = reinterpret_cast<const dirent64*>(buf + at);
            if (IsScratchNameFor(pEntry->d_name, base)) RemoveIfAbandoned(dirFd.Get(), pEntry->d_name);
            at += pEntry->d_reclen;
        }
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : m_path(std::move(path)) {}

bool FileReplacement::Create() noexcept {
    OV_ASSERT(m_state == State::kNew);
    const std::string dir = DirectoryOf(m_path);
    const std::string_view base = BaseOf(m_path);
    RemoveAbandonedScratchFiles(dir, base);

    std::string pattern = m_path.substr(0, m_path.size() - base.size());
    if (HasRoomForSuffix(base)) {
        pattern += base;
        pattern += kScratchSuffix;
        pattern += '.';
    } else {
        pattern += kShortPrefix;
    }
    pattern += kRandomChars;
    // A cleaner may take the new file's lock in the instant between its
    // creation and ours; it then removes the file, and we take another name.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_scratch = pattern;
        // O_EXCL: never through a symbolic link; mode 0600 until Write().
        UniqueFd fd(::mkostemp(m_scratch.data(), O_CLOEXEC));
        if (!fd) {
            m_scratch.clear();
            return false;
        }
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) continue;           // a cleaner holds it and removes it
            if (!NoLockingHere(errno)) return Abandon();  // ours, and nobody else's lock is on it
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.Get(), &opened) != 0) return Abandon();
        const bool bNamed = ::lstat(m_scratch.c_str(), &named) == 0;
        if (!bNamed && errno != ENOENT) return Abandon();   // still ours: we hold its lock
        if (!bNamed || !SameFile(opened, named)) continue;  // a cleaner removed it; the name is not ours now
        m_lock = UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!m_lock) return Abandon();
        m_fd = std::move(fd);
        m_state = State::kCreated;
        return true;
    }
    m_scratch.clear();
    errno = EEXIST;
    return false;
}

bool FileReplacement::Abandon() noexcept {
    const int nErrno = errno;  // the caller reports why the creation failed
    (void)::unlink(m_scratch.c_str());
    m_scratch.clear();
    errno = nErrno;
    return false;
}

bool FileReplacement::Write(std::string_view data, unsigned mode) noexcept {
    OV_ASSERT(m_state == State::kCreated);
    if (!WriteAll(m_fd.Get(), data)) return false;
    // The file's owner must be able to change it after root did. Like
    // sed -i, give the new file the old one's owner and group where allowed.
    struct stat old {};
    struct stat mine {};
    if (::lstat(m_path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::fstat(m_fd.Get(), &mine) == 0 &&
        (old.st_uid != mine.st_uid || old.st_gid != mine.st_gid)) {
        (void)::fchown(m_fd.Get(), old.st_uid, old.st_gid);  // not allowed: the file stays the writer's
    }
    // Other users' programs read and write the file, so the mode is set
    // whatever the umask. A file system that refuses chmod must not make
    // every save fail: the content matters more than the bits.
    (void)::fchmod(m_fd.Get(), static_cast<mode_t>(mode));
    // Closing the writing descriptor reports late write errors (NFS); the
    // lock stays on the second one.
    if (::fsync(m_fd.Get()) != 0 || !m_fd.Close()) return false;
    m_state = State::kWritten;
    return true;
}

bool FileReplacement::Commit() noexcept {
    OV_ASSERT(m_state == State::kWritten);
    if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) return false;
    m_state = State::kDone;
    m_lock.Reset();
    m_scratch.clear();
    SyncDirectory(DirectoryOf(m_path));
    return true;
}

void FileReplacement::Rollback() noexcept {
    const int nErrno = errno;  // a rollback after a failure keeps its reason
    m_fd.Reset();
    if (m_state == State::kCreated || m_state == State::kWritten) {
        // Still locked by us, so no cleaner can have taken the name.
        (void)::unlink(m_scratch.c_str());  // nothing more to do if it fails; never read as settings
        m_scratch.clear();
    }
    m_lock.Reset();
    m_state = State::kDone;
    errno = nErrno;
}

}  // namespace ov
