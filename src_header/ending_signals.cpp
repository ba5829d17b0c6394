#include "src_header/ending_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace ov {
namespace {

// The file of each kind in flight, read by the handler.
std::array<std::atomic<const char*>, 2> g_files{};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

std::atomic<const char*>& FileOf(InFlight kind) noexcept { return g_files[static_cast<unsigned char>(kind)]; }

// Every signal whose default action ends the process and that may come
// while it is sound: sent by someone, or raised by a limit. The faults
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS and SIGABRT, which
// the assertions and the allocator's own checks raise) mean the process
// itself went wrong: its memory no longer safely names the file to
// delete, and the leftover is the later sweep's.
constexpr std::array kEndingSignals = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM, SIGUSR1,
    SIGUSR2,   SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls f for each ending signal, the real-time ones (whose range the C
// library fixes at run time) included.
template <typename F>
void ForEachEndingSignal(F f) noexcept {
    for (const int nSignal : kEndingSignals) f(nSignal);
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal) f(nSignal);
}

extern "C" void RemoveFilesThenEnd(int nSignal) {
    if (const char* pszPath = FileOf(InFlight::kSaveScratch).load()) (void)::unlink(pszPath);
    if (const char* pszPath = FileOf(InFlight::kEditDirectory).load()) RemoveOwnDirectory(pszPath);
    // SA_RESETHAND restored the default action: it ends the process once
    // the handler returns, with the signal's usual status; nothing here
    // returns to the interrupted code.
    (void)::raise(nSignal);
}

void CatchEndingSignals() noexcept {
    static bool bInstalled = false;
    if (bInstalled) return;
    bInstalled = true;
    struct sigaction action {};
    action.sa_handler = RemoveFilesThenEnd;
    (void)::sigfillset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ForEachEndingSignal([&](int nSignal) {
        // One call sets the handler and returns the action it replaced: a
        // signal the caller ignores (nohup) or handles itself gets its own
        // back at once. The callers hold the ending signals meanwhile, so
        // none reaches our handler in between, and one that came for an
        // ignored signal is discarded when SIG_IGN is set again.
        struct sigaction old {};
        if (::sigaction(nSignal, &action, &old) != 0) return;
        if ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_DFL) return;
        (void)::sigaction(nSignal, &old, nullptr);
    });
}

// The signal passed on, and the child it goes to (0: none yet).
std::atomic<int> g_nNoted{0};
std::atomic<pid_t> g_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "read in a signal handler");

extern "C" void NoteAndPassOn(int nSignal) {
    const int nErrno = errno;
    int nNone = 0;
    (void)g_nNoted.compare_exchange_strong(nNone, nSignal);
    if (const pid_t child = g_child.load(); child > 0) (void)::kill(child, nSignal);
    errno = nErrno;
}

}  // namespace

void RemoveEntriesAt(int dirFd) noexcept {
    // getdents64 into a buffer on the stack: no allocation, so that a signal
    // handler may call it. Removing entries while reading moves the offset
    // under the read: read again from the start until a pass removes none.
    alignas(dirent64) char buf[4096];
    for (bool bRemoved = true; bRemoved;) {
        bRemoved = false;
        if (::lseek(dirFd, 0, SEEK_SET) != 0) return;
        for (ssize_t n = 0; (n = ::getdents64(dirFd, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* pEntry = reinterpret_cast<const dirent64*>(buf + at);
                at += pEntry->d_reclen;
                const char* pszName = pEntry->d_name;
                if (pszName[0] == '.' && (pszName[1] == '\0' || (pszName[1] == '.' && pszName[2] == '\0'))) continue;
                if (::unlinkat(dirFd, pszName, 0) == 0 ||
                    (errno == EISDIR && ::unlinkat(dirFd, pszName, AT_REMOVEDIR) == 0))
                    bRemoved = true;
            }
        }
    }
}

void RemoveOwnDirectory(const char* pszPath) noexcept {
    const int dirFd = ::open(pszPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return;
    struct stat st {};
    const bool bOwn = ::fstat(dirFd, &st) == 0 && st.st_uid == ::geteuid();
    if (bOwn) RemoveEntriesAt(dirFd);
    (void)::close(dirFd);
    if (bOwn) (void)::rmdir(pszPath);  // a directory put there since is not empty, or not ours to remove
}

void EndBySignal(int nSignal) noexcept {
    (void)std::signal(nSignal, SIG_DFL);
    sigset_t set;
    (void)::sigemptyset(&set);
    (void)::sigaddset(&set, nSignal);
    (void)::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)::raise(nSignal);
    // cppcheck-suppress unreachableCode ; raise returns where the action was not the default after all
    ::_exit(128 + nSignal);
}

EndingSignalsPassedOn::EndingSignalsPassedOn() noexcept {
    g_nNoted.store(0);
    g_child.store(0);
    ForEachEndingSignal([this](int nSignal) {
        struct sigaction old {};
        if (::sigaction(nSignal, nullptr, &old) != 0 || ((old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN))
            return;
        struct sigaction action {};
        action.sa_handler = NoteAndPassOn;
        (void)::sigfillset(&action.sa_mask);
        if (::sigaction(nSignal, &action, &m_old[static_cast<std::size_t>(nSignal)]) == 0)
            m_bReplaced[static_cast<std::size_t>(nSignal)] = true;
    });
}

EndingSignalsPassedOn::~EndingSignalsPassedOn() {
    g_child.store(0);
    for (std::size_t nSignal = 0; nSignal < m_bReplaced.size(); ++nSignal) {
        if (m_bReplaced[nSignal]) (void)::sigaction(static_cast<int>(nSignal), &m_old[nSignal], nullptr);
    }
}

void EndingSignalsPassedOn::PassTo(pid_t child) noexcept {
    g_child.store(child);
    if (const int nSignal = g_nNoted.load()) (void)::kill(child, nSignal);
}

int EndingSignalsPassedOn::Noted() noexcept { return g_nNoted.load(); }

void RemoveOnEndingSignal(InFlight kind, const char* pszPath) noexcept {
    CatchEndingSignals();
    FileOf(kind).store(pszPath);
}

void ForgetOnEndingSignal(InFlight kind, const char* pszPath) noexcept {
    const char* pszExpected = pszPath;
    (void)FileOf(kind).compare_exchange_strong(pszExpected, nullptr);
}

void ForgetAllOnEndingSignal() noexcept {
    for (std::atomic<const char*>& file : g_files) file.store(nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() noexcept {
    sigset_t set;
    (void)::sigemptyset(&set);
    ForEachEndingSignal([&](int nSignal) { (void)::sigaddset(&set, nSignal); });
    (void)::sigprocmask(SIG_BLOCK, &set, &m_old);
}

}  // namespace ov
