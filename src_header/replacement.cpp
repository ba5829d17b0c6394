#include "src_header/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "src_header/access.h"
#include "src_header/ending_signals.h"
#include "src_header/ovassert.h"
#include "src_header/text.h"

namespace ov {

namespace {

// "<name>.ovprintconf-new.XXXXXX", or ".ovprintconf-new.XXXXXX" for names
// too long for the suffix.
constexpr std::string_view kScratchSuffix = ".ovprintconf-new";
constexpr std::string_view kShortPrefix = ".ovprintconf-new.";
constexpr std::string_view kRandomChars = "XXXXXX";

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

// The leftovers of one directory, looked at during one save. What every
// candidate needs (the directory's status, the time) is fetched once, and
// only when there is a candidate at all.
class LeftoverSweep {
public:
    explicit LeftoverSweep(int dirFd) : m_dirFd(dirFd) {}

    // Removes the leftover pszName if it is proved abandoned. False once
    // this save has opened as many leftovers as it may.
    bool Consider(const char* pszName) noexcept {
        struct stat named {};
        if (::fstatat(m_dirFd, pszName, &named, AT_SYMLINK_NOFOLLOW) != 0) return true;
        // Looked at without opening: never a device, FIFO, socket or link;
        // never a file a live replacement may still write; never one this
        // user could not remove anyway.
        if (!S_ISREG(named.st_mode) || !UnmodifiedForLong(named) || !MayRemove(named)) return true;
        const UniqueFd fd = OpenRegularAt(m_dirFd, pszName, named);
        if (!fd) return true;
        ++m_nOpens;
        // Locked by us: its creator is gone. Remove it only if the name still
        // names it (another replacement may have removed it and reused the
        // name). A live replacement holds its lock, and without locking
        // nothing can be proved.
        struct stat again {};
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(m_dirFd, pszName, &again, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, again)) {
            (void)::unlinkat(m_dirFd, pszName, 0);  // it stays if that fails; never read as settings
        }
        return m_nOpens < FileReplacement::kMaxLeftoverOpens;
    }

private:
    bool UnmodifiedForLong(const struct stat& st) noexcept {
        if (m_now.tv_sec == 0) (void)::clock_gettime(CLOCK_REALTIME, &m_now);
        // A time in the future (another machine's clock) is young.
        return st.st_mtim.tv_sec < m_now.tv_sec &&
               m_now.tv_sec - st.st_mtim.tv_sec > FileReplacement::kAbandonedAfter.count();
    }

    // In a sticky directory only the file's owner, the directory's owner
    // and root may remove a file: others skip it without opening it.
    bool MayRemove(const struct stat& st) noexcept {
        if (!m_bKnowsDir && ::fstat(m_dirFd, &m_dir) != 0) return false;
        m_bKnowsDir = true;
        if ((m_dir.st_mode & S_ISVTX) == 0) return true;
        const uid_t me = ::geteuid();
        return me == 0 || st.st_uid == me || m_dir.st_uid == me;
    }

    int m_dirFd;
    int m_nOpens = 0;
    timespec m_now{};  // read at the first candidate
    struct stat m_dir {};
    bool m_bKnowsDir = false;
};

// The access ACL, as the extended attribute the kernel keeps it in.
constexpr std::string_view kAccessAcl = "system.posix_acl_access";

// Whether an attribute of the replaced file must reach the new one, or the
// save fails: without its ACL the file would be more open than before, and
// its owner's own attributes are part of it. The rest (security.*,
// trusted.*) is copied where the process may set it, as sed -i and cp -p do.
bool MustCopy(std::string_view name) { return name == kAccessAcl || name.starts_with("user."); }
bool MayCopy(std::string_view name) { return name.starts_with("security.") || name.starts_with("trusted."); }

bool NotSupported(int nErrno) { return nErrno == ENOTSUP || nErrno == EOPNOTSUPP; }

// Reads into out what get gives (listxattr's names or getxattr's value,
// sized by a first call without a buffer); false with errno on failure. The
// size can grow between the two calls.
template <typename Get>
bool ReadAttribute(Get get, std::string& out) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t nSize = get(nullptr, 0);
        if (nSize < 0) return false;
        out.resize(static_cast<std::size_t>(nSize));
        if (nSize == 0) return true;  // the common case: no attributes at all
        const ssize_t n = get(out.data(), out.size());
        if (n >= 0) {
            out.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE) return false;
    }
    errno = ERANGE;
    return false;
}

// Gives the file open at toFd the extended attributes of the file at path:
// its access ACL (and none when it had none: a default ACL of the directory
// does not open it up) and its other attributes as MustCopy and MayCopy
// say. A file system without extended attributes has nothing to copy.
// False with errno when one that must come cannot.
bool CopyExtendedAttributes(const char* pszFrom, int toFd) {
    std::string names;
    if (!ReadAttribute([&](char* pBuf, std::size_t n) { return ::listxattr(pszFrom, pBuf, n); }, names)) {
        return NotSupported(errno);
    }
    bool bHadAcl = false;
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const char* const pszName = names.c_str() + at;
        const std::string_view name(pszName);
        at += name.size() + 1;
        if (!MustCopy(name) && !MayCopy(name)) continue;
        if (!ReadAttribute([&](char* pBuf, std::size_t n) { return ::getxattr(pszFrom, pszName, pBuf, n); }, value)) {
            // Gone meanwhile: the file changed, which the commit sees.
            if (errno == ENODATA || !MustCopy(name)) continue;
            return false;
        }
        bHadAcl = bHadAcl || name == kAccessAcl;
        if (::fsetxattr(toFd, pszName, value.data(), value.size(), 0) != 0 && MustCopy(name)) return false;
    }
    // No ACL on the old file: none on the new one either.
    return bHadAcl || ::fremovexattr(toFd, kAccessAcl.data()) == 0 || errno == ENODATA || NotSupported(errno);
}

void RemoveAbandonedScratchFiles(const std::string& dir, std::string_view base) noexcept {
    // Read with getdents64 into a buffer on the stack: every save looks, and
    // opendir would allocate 32 KB for a directory of a few names.
    const UniqueFd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dirFd) return;  // the creation will show a real problem
    LeftoverSweep sweep(dirFd.Get());
    alignas(dirent64) char buf[4096];
    for (std::size_t scanned = 0; scanned < FileReplacement::kScanBytes;) {
        const ssize_t n = ::getdents64(dirFd.Get(), buf, sizeof buf);
        if (n <= 0) return;
        scanned += static_cast<std::size_t>(n);
        for (ssize_t at = 0; at < n;) {
            const auto* pEntry = reinterpret_cast<const dirent64*>(buf + at);
            at += pEntry->d_reclen;
            // The type, where the file system tells it, spares a look.
            const bool bMayBeFile = pEntry->d_type == DT_REG || pEntry->d_type == DT_UNKNOWN;
            if (bMayBeFile && IsScratchNameFor(pEntry->d_name, base) && !sweep.Consider(pEntry->d_name)) return;
        }
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string path, const FileSnapshot* pReplaced) : m_path(std::move(path)) {
    if (pReplaced != nullptr) {
        m_replaced = *pReplaced;
        m_bKnowsReplaced = true;
    }
}

bool FileReplacement::Create() {
    OV_ASSERT(m_state == State::kNew);
    const std::string dir = DirectoryOf(m_path);
    const std::string_view base = BaseName(m_path);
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
    // A new file is young, so no cleaner takes it; a name that is gone or
    // not ours by the time we check (a file planted and swapped) makes us
    // take another name.
    constexpr int kAttempts = 100;
    const EndingSignalsHeld held;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        m_scratch = pattern;
        // O_EXCL: never through a symbolic link; mode 0600 until Write().
        UniqueFd fd(::mkostemp(m_scratch.data(), O_CLOEXEC));
        if (!fd) {
            m_scratch.clear();
            return false;
        }
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK) continue;           // someone else's lock on our new file: not ours now
            if (!NoLockingHere(errno)) return Abandon();  // ours, and nobody else's lock is on it
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd.Get(), &opened) != 0) return Abandon();
        const bool bNamed = ::lstat(m_scratch.c_str(), &named) == 0;
        if (!bNamed && errno != ENOENT) return Abandon();   // still ours: we hold its lock
        if (!bNamed || !SameFile(opened, named)) continue;  // removed; the name is not ours now
        m_lock = UniqueFd(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
        if (!m_lock) return Abandon();
        m_fd = std::move(fd);
        m_state = State::kCreated;
        RemoveOnEndingSignal(InFlight::kSaveScratch, m_scratch.c_str());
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

bool FileReplacement::Write(std::string_view data, unsigned nNewFileMode) {
    OV_ASSERT(m_state == State::kCreated);
    if (!WriteAll(m_fd.Get(), data)) return false;
    struct stat old {};
    bool bOld = m_bKnowsReplaced;
    if (bOld) {
        old = m_replaced.status;
    } else {
        bOld = ::stat(m_path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    }
    // The owner and group first: a change of owner clears security.capability,
    // which root may then set again.
    if (bOld && !TakeOwnership(old)) return false;
    if (bOld && !CopyExtendedAttributes(m_path.c_str(), m_fd.Get())) return false;
    // Set whatever the umask. A file system that refuses chmod must not
    // make every save fail: the content matters more than the bits.
    const mode_t mode = bOld ? (old.st_mode & 0777) : static_cast<mode_t>(nNewFileMode & 0777);
    (void)::fchmod(m_fd.Get(), mode);
    // Closing the writing descriptor reports late write errors (NFS); the
    // lock stays on the second one.
    if (::fsync(m_fd.Get()) != 0 || !m_fd.Close()) return false;
    m_state = State::kWritten;
    return true;
}

bool FileReplacement::TakeOwnership(const struct stat& old) {
    // Like cp -p, give the new file the old one's owner and group where
    // allowed (root); a member of the old group keeps the group. Then
    // nobody, the saver included, may read or write the file where they
    // could not, or lose reading or writing they had (access.h).
    struct stat mine {};
    if (::fstat(m_fd.Get(), &mine) != 0) return false;
    if (old.st_uid == mine.st_uid && old.st_gid == mine.st_gid) return true;
    if (::fchown(m_fd.Get(), old.st_uid, old.st_gid) == 0) return true;
    if (old.st_gid != mine.st_gid && ::fchown(m_fd.Get(), static_cast<uid_t>(-1), old.st_gid) == 0) {
        mine.st_gid = old.st_gid;
    }
    m_bRefused = !AccessChanges(old, AccessAclOf(m_path.c_str()), OwnCredentials(), mine.st_uid, mine.st_gid).empty();
    if (!m_bRefused) return true;
    errno = EPERM;
    return false;
}

FileReplacement::Outcome FileReplacement::Commit() {
    OV_ASSERT(m_state == State::kWritten);
    if (m_bKnowsReplaced) {
        // Replaced, removed or written to since it was read: leave the path
        // to what stands there. A look that fails otherwise is a failure.
        struct stat named {};
        const bool bNamed = ::stat(m_path.c_str(), &named) == 0;
        if (!bNamed && errno != ENOENT) return Outcome::kFailed;
        const Comparison comparison = bNamed ? CompareWithSnapshot(m_replaced, named) : Comparison::kDifferent;
        if (comparison == Comparison::kError) return Outcome::kFailed;
        if (comparison == Comparison::kDifferent) {
            Rollback();
            return Outcome::kReplaced;
        }
    }
    // Made before the rename: once the new file stands, nothing may fail
    // (not even for memory), or a saved change would be told as a failed one.
    const std::string dir = DirectoryOf(m_path);
    if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) return Outcome::kFailed;
    ForgetOnEndingSignal(InFlight::kSaveScratch, m_scratch.c_str());
    m_state = State::kDone;
    m_lock.Reset();
    m_scratch.clear();
    SyncDirectory(dir);
    return Outcome::kDone;
}

void FileReplacement::Rollback() noexcept {
    const int nErrno = errno;  // a rollback after a failure keeps its reason
    m_fd.Reset();
    if (m_state == State::kCreated || m_state == State::kWritten) {
        // Still locked by us, so no cleaner can have taken the name.
        (void)::unlink(m_scratch.c_str());  // nothing more to do if it fails; never read as settings
        ForgetOnEndingSignal(InFlight::kSaveScratch, m_scratch.c_str());
        m_scratch.clear();
    }
    m_lock.Reset();
    m_state = State::kDone;
    errno = nErrno;
}

}  // namespace ov
