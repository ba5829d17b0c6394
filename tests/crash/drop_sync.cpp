// A test double for the crash test only: linked into a build of the tool
// with -Wl,--wrap=fsync, it makes the tool's fsync of one kind of file a
// no-op that reports success (OV_DROP_DIRECTORY_SYNC: of directories;
// otherwise of regular files). The crash test must catch either build.
#include <sys/stat.h>
#include <unistd.h>

extern "C" int __real_fsync(int fd);  // NOLINT(bugprone-reserved-identifier)

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
    struct stat st {};
    if (::fstat(fd, &st) != 0) return __real_fsync(fd);
#ifdef OV_DROP_DIRECTORY_SYNC
    if (S_ISDIR(st.st_mode)) return 0;
#else
    if (S_ISREG(st.st_mode)) return 0;
#endif
    return __real_fsync(fd);
}
