// The debug log file writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "trace/debuglog_internal.h"
#include "trace/debugtrace.h"

namespace ov {
namespace {

struct FileCloser {
    void operator()(FILE* fp) const noexcept { (void)std::fclose(fp); }  // every message was flushed when written
};

// The log lives in a directory every user can write, so whatever another
// user may have planted at its name is refused, never followed or written
// through: a symbolic link, anything but a regular file, a file someone
// else owns (they could read what we log), and a second hard link to a
// file elsewhere.
bool IsOurOwnLog(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

FILE* OpenLog(const char* pszPath) {
    const int fd = ::open(pszPath, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    FILE* fp = IsOurOwnLog(fd) ? ::fdopen(fd, "a+") : nullptr;
    if (fp == nullptr) (void)::close(fd);  // refused unwritten: nothing to lose
    return fp;
}

}  // namespace

int DebugLogTo(const char* pszPath, const char* pszFormat, va_list args) {
    static std::unique_ptr<FILE, FileCloser> stream;
    if (!stream) {
        stream.reset(OpenLog(pszPath));
        if (!stream) {
            (void)std::printf("\n!!! log file open error.!!! [%s]\n", pszPath);  // exits with 1 either way
            std::exit(1);
        }
    }
    // The caller has started args (va_start in DebugLog).
    const int nWritten = std::vfprintf(stream.get(), pszFormat, args);  // NOLINT(clang-analyzer-valist.Uninitialized)
    if (nWritten < 0 || std::fflush(stream.get()) != 0) {
        (void)std::printf("\n!!! log file write error.!!! [%s]\n", pszPath);  // exits with 1 either way
        std::exit(1);
    }
    return nWritten;
}

// printf-style like DebugLog itself, with the format checked by the compiler.
int DebugLogAt(const char* pszPath, const char* pszFormat, ...) {  // NOLINT(cert-dcl50-cpp)
    va_list args;
    va_start(args, pszFormat);
    const int nWritten = DebugLogTo(pszPath, pszFormat, args);
    va_end(args);
    return nWritten;
}

}  // namespace ov

int DebugLog(const char* pszFormat, ...) {
    va_list args;
    va_start(args, pszFormat);
    const int nWritten = ov::DebugLogTo(ov::kDebugLogPath, pszFormat, args);
    va_end(args);
    return nWritten;
}
