// File helpers of the settings module: descriptors and streams that close
// themselves, the regular-file check both readers share, and the one-step
// replacement of a file that the settings writer relies on.
#ifndef OVPRINTCONF_FILEUTIL_H
#define OVPRINTCONF_FILEUTIL_H

#include <cstdio>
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

struct FileCloser {
    void operator()(FILE* fp) const noexcept { (void)std::fclose(fp); }  // read-only streams: nothing to lose
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// The directory that holds path: "." for a bare name.
std::string DirectoryOf(const std::string& path);

// Opens pszPath for reading, refusing anything but a regular file (a FIFO
// would block the run, a directory reads as an error). Invalid on failure,
// with errno set.
UniqueFd OpenRegularFd(const char* pszPath) noexcept;

// The bytes (NUL bytes included) as a read-only stream; they must outlive
// it. Null on failure.
FilePtr StreamOfBytes(std::string_view bytes) noexcept;

// Whether the file open at fd holds exactly expected, read from its start
// in pieces and stopping at the first difference, so that memory stays
// flat whatever the file's size.
enum class Comparison { kSame, kDifferent, kError };
Comparison CompareWithFile(const UniqueFd& fd, std::string_view expected) noexcept;

// Writes all of data, resuming after short writes and interruptions.
bool WriteAll(int fd, std::string_view data) noexcept;

// Makes the directory entries of a finished rename durable. Best effort:
// not every file system can sync a directory, and by then the new file is
// in place either way.
void SyncDirectory(const std::string& dir) noexcept;

// Replaces a file in one step. This is the one place that states what a
// save guarantees; the settings writer, the README and the man page refer
// here.
//
// Each replacement writes a scratch file of its own in the directory of the
// path: a fresh name ("<name>.ovprintconf-new.XXXXXX", or
// ".ovprintconf-new.XXXXXX" when the file's name leaves no room for the
// suffix), created exclusively, never through a symbolic link, readable only
// by its owner while it is written. It holds flock(2) on that file from its
// creation until the file has been renamed or removed. The file takes the
// replaced file's owner and group where the process may give them, then the
// requested mode whatever the umask; it is synced, renamed over the path,
// and the directory is synced.
//
// - At every instant the path names a complete file: the old one until the
//   rename, the new one after it. This holds whether or not replacements of
//   one path are serialised, because no replacement deletes, opens for
//   writing or renames a scratch file it did not create.
// - Unserialised replacements of one path (no flock on the file system, or
//   a program that replaced the file under a caller's lock) can still lose
//   a change: the later rename wins, whole.
// - A replacement that fails, or is not committed, is rolled back: its
//   scratch file is removed and the path keeps the same bytes and inode.
// - A process killed at any point leaves the old or the new file at the
//   path and at most its own scratch file, which is never read as settings.
//   A later replacement in that directory removes a leftover (also the
//   fixed-name "<path>.ovprintconf-new" of older versions) only once it has
//   proved it abandoned, by taking its flock without waiting. A live
//   replacement's file is never removed; one that cannot be removed (another
//   user's, in a sticky directory) is left alone and does not stop the save.
//   Without flock on the file system nothing can be proved, and leftovers
//   stay.
// - After the rename, a crash can at worst lose the directory entry's
//   durability on a file system that cannot sync directories.
//
// The steps must come in order: Create(), Write(), Commit(); calling them
// out of order is a programming error and stops the program.
class FileReplacement {
public:
    explicit FileReplacement(std::string path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Rollback(); }

    // Removes provably abandoned leftovers, then creates and locks the
    // scratch file. Each step reports failure with errno saying why.
    bool Create() noexcept;
    // Writes data, gives the file the replaced file's owner and mode
    // (whatever the umask), syncs and closes it.
    bool Write(std::string_view data, unsigned mode) noexcept;
    // Renames the scratch file over the path, then syncs the directory.
    bool Commit() noexcept;
    // Removes the scratch file unless committed. Safe to call any number of
    // times, and after Commit(); errno is kept.
    void Rollback() noexcept;

private:
    enum class State { kNew, kCreated, kWritten, kDone };
    // Removes a scratch file that failed before it was handed out; false.
    bool Abandon() noexcept;
    // Rollback() in the destructor releases m_lock only after it has
    // removed the scratch file, so that no other replacement can take the
    // file for a leftover while it still stands.
    std::string m_path;
    std::string m_scratch;
    UniqueFd m_fd;    // the scratch file, for writing
    UniqueFd m_lock;  // a second descriptor holding the flock until the end
    State m_state = State::kNew;
};

}  // namespace ov

#endif  // OVPRINTCONF_FILEUTIL_H
