// Test doubles for the crash test only, linked into its builds of the tool
// with -Wl,--wrap=fsync.
//
// A hold: with OVPRINTCONF_CRASH_HOLD set to a directory, each fsync first
// writes its number (1, 2, ...) to DIR/held and waits until DIR/go-N
// exists, so that the test can make another program sync, or let the
// kernel's timers run, while the save is in the middle of it. Unset, the
// call goes straight through.
//
// A dropped sync (OV_DROP_FILE_SYNC, OV_DROP_DIRECTORY_SYNC): the fsync of
// that kind of file reports success and does nothing, after its hold. The
// crash test must catch either build.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int __real_fsync(int fd);  // NOLINT(bugprone-reserved-identifier)

namespace {

int g_nHeld = 0;

void Hold() {
    const char* dir = std::getenv("OVPRINTCONF_CRASH_HOLD");
    if (!dir || !*dir) return;
    ++g_nHeld;
    const std::string held = std::string(dir) + "/held";
    const std::string go = std::string(dir) + "/go-" + std::to_string(g_nHeld);
    const int fd = ::open(held.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) std::abort();
    const std::string text = std::to_string(g_nHeld) + "\n";
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
    // The test answers each hold; a bound it never reaches would only
    // hide a hang of the test itself.
    const struct timespec pause = {0, 2'000'000};
    while (::access(go.c_str(), F_OK) != 0) ::nanosleep(&pause, nullptr);
}

}  // namespace

extern "C" int __wrap_fsync(int fd) {  // NOLINT(bugprone-reserved-identifier)
    Hold();
#if defined(OV_DROP_FILE_SYNC) || defined(OV_DROP_DIRECTORY_SYNC)
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
#ifdef OV_DROP_DIRECTORY_SYNC
        if (S_ISDIR(st.st_mode)) return 0;
#else
        if (S_ISREG(st.st_mode)) return 0;
#endif
    }
#endif
    return __real_fsync(fd);
}
