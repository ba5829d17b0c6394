// Descriptor helpers of the settings module: descriptors and streams that
// close themselves, opening that never touches anything but a regular file,
// the identity checks the lock and the replacement share, and whole writes.
#ifndef OVPRINTCONF_FDUTIL_H
#define OVPRINTCONF_FDUTIL_H

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace ov {

// Owns a file descriptor. Close() reports the result of close(2) for the
// writer that must know it; otherwise the destructor closes.
class UniqueFd {
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const noexcept { return m_fd; }
    explicit operator bool() const noexcept { return m_fd >= 0; }
    int Release() noexcept { return std::exchange(m_fd, -1); }
    void Reset(int fd = -1) noexcept;
    // Closes now; false when close(2) failed.
    bool Close() noexcept;

private:
    int m_fd = -1;
};

// The directory that holds path: "." for a bare name.
std::string DirectoryOf(const std::string& path);

// Opens pszPath for reading, refusing anything but a regular file: a FIFO
// would block the run, a directory reads as an error, and opening a device
// can have effects of its own. The type is checked before the file is
// opened for reading, so nothing but a regular file is ever opened so.
// Symbolic links are followed. Invalid on failure, with errno set (EISDIR
// for a directory, EINVAL for other kinds); pStat, when given, receives
// the file's status.
UniqueFd OpenRegularFd(const char* pszPath, struct stat* pStat = nullptr) noexcept;

// Opens the entry pszName of dirFd for reading if it is still the regular
// file expected describes (found by fstatat without following links);
// never follows a link and never opens anything else.
UniqueFd OpenRegularAt(int dirFd, const char* pszName, const struct stat& expected) noexcept;

// Whether two statuses are of one file.
inline bool SameFile(const struct stat& a, const struct stat& b) noexcept {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether path (links followed) still names the file opened has the status
// of. False when path names nothing; errno then says why.
bool NamesSameFile(const struct stat& opened, const std::string& path) noexcept;

// Whether now is the status of the very file that had status read, with
// nothing written to it since: the same size, modification time and change
// time (to the nanosecond). A writer that edits in place, appends or
// truncates changes one of them; so does a change of its permissions.
inline bool UnchangedSince(const struct stat& read, const struct stat& now) noexcept {
    const auto same = [](const timespec& a, const timespec& b) {
        return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
    };
    return SameFile(read, now) && read.st_size == now.st_size && same(read.st_mtim, now.st_mtim) &&
           same(read.st_ctim, now.st_ctim);
}

// What a run read of a file: its status and a digest of its bytes, both
// taken just before it was read, so that the save can tell whether anybody
// wrote to it since. The times alone cannot tell: where the file system
// stamps them in whole seconds (ext4 with 128-byte inodes, many NFS and FAT
// mounts), or within one tick of its clock, a same-size edit in place
// leaves size and times as they were. fd is the descriptor the file was
// read through; its owner keeps it open until the save has ended.
struct FileSnapshot {
    int fd = -1;
    struct stat status {};
    std::uint64_t nDigest = 0;
};

// Takes the snapshot of the file open at fd; false with errno on failure.
bool TakeSnapshot(int fd, FileSnapshot* pSnapshot) noexcept;

// Whether the file of snapshot, whose status is now named, still holds the
// bytes it held then (and UnchangedSince holds): its bytes are read again in
// pieces, so memory stays flat whatever the file's size. The digest is 64
// bits of the standard library's hash: a change that keeps it is one in
// 2^64.
enum class Comparison { kSame, kDifferent, kError };
Comparison CompareWithSnapshot(const FileSnapshot& snapshot, const struct stat& named) noexcept;

// flock(2) fails so on a file system that has no locking at all (some
// network and FUSE ones); any other failure is a real one.
inline bool NoLockingHere(int nErrno) noexcept { return nErrno == ENOLCK || nErrno == EOPNOTSUPP || nErrno == EINVAL; }

// Whether the file open at fd holds exactly expected, read from its start
// in pieces and stopping at the first difference, so that memory stays
// flat whatever the file's size.
Comparison CompareWithFile(const UniqueFd& fd, std::string_view expected) noexcept;

// The whole content of the file open at fd, read from its start; false
// with errno on a read error. May throw std::bad_alloc: it takes the
// file's size in memory.
bool ReadWholeFile(const UniqueFd& fd, std::string* pOut);

// Writes all of data, resuming after short writes and interruptions.
bool WriteAll(int fd, std::string_view data) noexcept;

// Makes the directory entries of a finished rename durable. Best effort:
// not every file system can sync a directory, and by then the new file is
// in place either way.
void SyncDirectory(const std::string& dir) noexcept;

}  // namespace ov

#endif  // OVPRINTCONF_FDUTIL_H
