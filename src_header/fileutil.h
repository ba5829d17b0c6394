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

// The same as a stream. Null on failure.
FilePtr OpenRegularFile(const char* pszPath) noexcept;

// A read stream of its own over fd's open file; fd stays open. Null on
// failure.
FilePtr StreamOf(const UniqueFd& fd) noexcept;

// The bytes (NUL bytes included) as a read-only stream; they must outlive
// it. Null on failure.
FilePtr StreamOfBytes(std::string_view bytes) noexcept;

// Reads the whole regular file at pszPath into out; false on failure.
bool ReadWholeFile(const char* pszPath, std::string& out);

// Writes all of data, resuming after short writes and interruptions.
bool WriteAll(int fd, std::string_view data) noexcept;

// Makes the directory entries of a finished rename durable. Best effort:
// not every file system can sync a directory, and by then the new file is
// in place either way.
void SyncDirectory(const std::string& dir) noexcept;

// Replaces a file in one step: the new content goes to a scratch file
// beside it, which is synced and then renamed over the path.
//
// What a crash leaves: at every instant the path names a complete file, the
// old one until the rename and the new one after it. A process killed
// before the rename leaves the old file in place and, at most, a scratch
// file "<path>.ovprintconf-new" (or, when that name was taken by a file this
// user may not remove, "<path>.ovprintconf-new.XXXXXX") that is never read
// as settings; the next replacement of the same path removes the first
// kind. After the rename, a crash may at worst lose the directory entry's
// durability on a file system that cannot sync directories.
//
// A replacement that is not committed is rolled back: its scratch file is
// removed and the path is left exactly as it was (same bytes, same inode).
// Callers must serialise replacements of one path (the settings writer
// holds its lock on the settings file for that).
class FileReplacement {
public:
    explicit FileReplacement(std::string path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Rollback(); }

    // Creates the scratch file exclusively, never through a symbolic link,
    // readable only by its owner while it is written.
    bool Create() noexcept;
    // Writes data, gives the file mode (whatever the umask) and syncs it.
    bool Write(std::string_view data, unsigned mode) noexcept;
    // Renames the scratch file over the path, then syncs the directory.
    bool Commit() noexcept;
    // Removes the scratch file unless committed. Safe to call any number of
    // times, and after Commit().
    void Rollback() noexcept;

private:
    // Destruction runs Rollback() first, which closes m_fd and then removes
    // m_scratch; the members themselves then go in any order, as each owns
    // nothing the others refer to.
    std::string m_path;
    std::string m_scratch;
    UniqueFd m_fd;
    bool m_created = false;
};

}  // namespace ov

#endif  // OVPRINTCONF_FILEUTIL_H
