#include "src_header/fdutil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <functional>
#include <string_view>

namespace ov {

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

namespace {

// O_NONBLOCK: a lease (F_SETLEASE) makes the open fail at once rather than
// wait for its holder.
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Refuses anything but a regular file, with errno saying what it is.
bool IsRegular(const struct stat& st) noexcept {
    if (S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return false;
}

// Opens for reading the regular file that pathFd (O_PATH, type checked)
// refers to. Through /proc the open reaches exactly that file, whatever
// has happened to its name since; without /proc (a bare chroot), it opens
// the name again and makes sure it still is that file.
UniqueFd ReopenForReading(const UniqueFd& pathFd, int dirFd, const char* pszName, const struct stat& checked,
                          int nNoFollow) noexcept {
    char proc[32] = "/proc/self/fd/";
    constexpr std::size_t kPrefix = std::string_view("/proc/self/fd/").size();
    char* const end = std::to_chars(proc + kPrefix, proc + sizeof proc - 1, pathFd.Get()).ptr;
    *end = '\0';
    UniqueFd fd(::open(proc, kReadFlags));
    if (fd || errno != ENOENT) return fd;
    fd = UniqueFd(::openat(dirFd, pszName, kReadFlags | nNoFollow));
    struct stat opened {};
    if (!fd || ::fstat(fd.Get(), &opened) != 0) return {};
    if (!SameFile(opened, checked) || !IsRegular(opened)) {
        if (S_ISREG(opened.st_mode)) errno = ENOENT;  // replaced in between: as if it were gone
        return {};
    }
    return fd;
}

UniqueFd OpenChecked(int dirFd, const char* pszName, int nNoFollow, struct stat* pStat,
                     const struct stat* pExpected) noexcept {
    // O_PATH opens nothing: no device driver, FIFO or socket sees it.
    const UniqueFd pathFd(::openat(dirFd, pszName, O_PATH | O_CLOEXEC | nNoFollow));
    struct stat st {};
    if (!pathFd || ::fstat(pathFd.Get(), &st) != 0) return {};
    if (pExpected != nullptr && !SameFile(st, *pExpected)) {
        errno = ENOENT;
        return {};
    }
    if (!IsRegular(st)) return {};
    if (pStat != nullptr) *pStat = st;
    return ReopenForReading(pathFd, dirFd, pszName, st, nNoFollow);
}

}  // namespace

UniqueFd OpenRegularFd(const char* pszPath, struct stat* pStat) noexcept {
    return OpenChecked(AT_FDCWD, pszPath, 0, pStat, nullptr);
}

UniqueFd OpenRegularAt(int dirFd, const char* pszName, const struct stat& expected) noexcept {
    return OpenChecked(dirFd, pszName, O_NOFOLLOW, nullptr, &expected);
}

bool NamesSameFile(const struct stat& opened, const std::string& path) noexcept {
    struct stat named {};
    return ::stat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

namespace {

// A digest of the bytes of the file open at fd, read from its start in
// pieces; false with errno on a read error.
bool DigestOf(int fd, std::uint64_t* pDigest) noexcept {
    char buf[16384];
    std::uint64_t digest = 0;
    for (off_t offset = 0;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        // Pieces combined in order, as boost::hash_combine does.
        const std::uint64_t piece = std::hash<std::string_view>{}(std::string_view(buf, static_cast<std::size_t>(n)));
        digest ^= piece + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2);
        offset += n;
    }
    *pDigest = digest;
    return true;
}

}  // namespace

bool TakeSnapshot(int fd, FileSnapshot* pSnapshot) noexcept {
    pSnapshot->fd = fd;
    return ::fstat(fd, &pSnapshot->status) == 0 && DigestOf(fd, &pSnapshot->nDigest);
}

Comparison CompareWithSnapshot(const FileSnapshot& snapshot, const struct stat& named) noexcept {
    if (!UnchangedSince(snapshot.status, named)) return Comparison::kDifferent;
    std::uint64_t digest = 0;
    if (!DigestOf(snapshot.fd, &digest)) return Comparison::kError;
    return digest == snapshot.nDigest ? Comparison::kSame : Comparison::kDifferent;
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

bool ReadWholeFile(const UniqueFd& fd, std::string* pOut) {
    pOut->clear();
    // Room for what the file holds now, so that the text takes its size
    // once and not up to twice that while the string grows.
    struct stat st {};
    if (::fstat(fd.Get(), &st) == 0 && st.st_size > 0) pOut->reserve(static_cast<std::size_t>(st.st_size));
    char buf[16384];
    for (;;) {
        const ssize_t n = ::pread(fd.Get(), buf, sizeof buf, static_cast<off_t>(pOut->size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        pOut->append(buf, static_cast<std::size_t>(n));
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

}  // namespace ov
