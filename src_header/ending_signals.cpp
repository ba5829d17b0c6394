#include "src_header/ending_signals.h"

#include <unistd.h>

#include <array>
#include <atomic>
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
    for (const std::atomic<const char*>& file : g_files) {
        if (const char* pszPath = file.load()) (void)::unlink(pszPath);
    }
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

}  // namespace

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
