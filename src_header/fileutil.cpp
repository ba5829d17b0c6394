#include "src_header/fileutil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ov {

namespace {

constexpr std::string_view kScratchSuffix = ".ovprintconf-new";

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

FilePtr StreamOf(const UniqueFd& fd) noexcept {
    UniqueFd copy(::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0));
    if (!copy) return nullptr;
    FilePtr fp(::fdopen(copy.Get(), "r"));
    if (fp) (void)copy.Release();  // the stream owns it now
    return fp;
}

FilePtr OpenRegularFile(const char* pszPath) noexcept {
    UniqueFd fd = OpenRegularFd(pszPath);
    if (!fd) return nullptr;
    FilePtr fp(::fdopen(fd.Get(), "r"));
    if (fp) (void)fd.Release();  // the stream owns it now
    return fp;
}

FilePtr StreamOfBytes(std::string_view bytes) noexcept {
    // fmemopen of an empty buffer is not portable: that reads /dev/null.
    if (bytes.empty()) return FilePtr(std::fopen("/dev/null", "re"));
    // Opened for reading only: the buffer is never written.
    return FilePtr(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

bool ReadWholeFile(const char* pszPath, std::string& out) {
    const UniqueFd fd = OpenRegularFd(pszPath);
    if (!fd) return false;
    out.clear();
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, static_cast<std::size_t>(n));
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

FileReplacement::FileReplacement(std::string path) : m_path(std::move(path)) {}

bool FileReplacement::Create() noexcept {
    // Commit() and Rollback() end a replacement; there is one scratch file
    // per object.
    if (m_created || m_fd) return false;
    m_scratch = m_path;
    m_scratch += kScratchSuffix;
    // A killed earlier replacement may have left the scratch name behind;
    // replacements of one path are serialised, so it is nobody's now.
    (void)::unlink(m_scratch.c_str());  // absent as a rule; a refusal shows at the creation
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    m_fd = UniqueFd(::open(m_scratch.c_str(), kFlags, 0600));
    if (!m_fd && errno == EEXIST) {
        // A leftover this user may not remove (another user's, in a sticky
        // directory): take a name of our own beside it.
        m_scratch += ".XXXXXX";
        m_fd = UniqueFd(::mkostemp(m_scratch.data(), O_CLOEXEC));
    }
    m_created = static_cast<bool>(m_fd);
    return m_created;
}

bool FileReplacement::Write(std::string_view data, unsigned mode) noexcept {
    if (!m_created || !m_fd) return false;
    if (!WriteAll(m_fd.Get(), data)) return false;
    // Other users' programs read and write the file, so the mode is set
    // whatever the umask. A file system that refuses chmod must not make
    // every save fail: the content matters more than the bits.
    (void)::fchmod(m_fd.Get(), static_cast<mode_t>(mode));
    return ::fsync(m_fd.Get()) == 0 && m_fd.Close();
}

bool FileReplacement::Commit() noexcept {
    if (!m_created || m_fd) return false;  // Write() must have finished
    if (::rename(m_scratch.c_str(), m_path.c_str()) != 0) return false;
    m_created = false;
    SyncDirectory(DirectoryOf(m_path));
    return true;
}

void FileReplacement::Rollback() noexcept {
    m_fd.Reset();
    if (!m_created) return;
    m_created = false;
    // Nothing more can be done if this fails; the name is ours and is never
    // read as settings.
    (void)::unlink(m_scratch.c_str());
}

}  // namespace ov
