// The signals that end a sound process by default, and the files of a run
// they remove before they end it: a save's scratch file, --edit's private
// directory with everything in it. A Ctrl-C, a timeout, a logout, a file
// size or CPU limit or a reader gone from a pipe must leave neither behind.
#ifndef OVPRINTCONF_ENDING_SIGNALS_H
#define OVPRINTCONF_ENDING_SIGNALS_H

#include <sys/types.h>

#include <array>
#include <csignal>

namespace ov {

// The kinds of file a run may have in flight, one of each at a time. A
// directory goes with every entry in it (and every empty directory among
// them), and only while it is the process's own: owned by its user, and
// not a symbolic link.
enum class InFlight : unsigned char { kSaveScratch, kEditDirectory };

// Makes pszPath the file of its kind that an ending signal removes before
// the process ends by that signal; pszPath must stay valid until it is
// forgotten. The first call installs the handler for the ending signals
// whose action is still the default: a signal the program ignores (nohup)
// or handles itself is left as it is. Call it while an EndingSignalsHeld
// lives: the handler stands briefly on the signals that keep their own.
void RemoveOnEndingSignal(InFlight kind, const char* pszPath) noexcept;
// Forgets pszPath as the file of its kind, if it is the one.
void ForgetOnEndingSignal(InFlight kind, const char* pszPath) noexcept;
// Forgets every file, removing none: for a child process before it runs
// another program, whose signals are its own.
void ForgetAllOnEndingSignal() noexcept;

// Removes the directory pszPath as an ending signal removes one of kind
// kEditDirectory; safe to call in a signal handler.
void RemoveOwnDirectory(const char* pszPath) noexcept;
// Removes every entry of the directory open at dirFd (and the empty
// directories among them): what a program left in a directory of ours.
void RemoveEntriesAt(int dirFd) noexcept;

// Ends the process by nSignal with the signal's default action, as if it
// had come now and found nothing to remove.
[[noreturn]] void EndBySignal(int nSignal) noexcept;

// While it lives, an ending signal that the process does not ignore no
// longer ends it: the first one is noted, and each is passed on to the child
// named by PassTo(), so that the caller can wait for that child to end, do
// what a signal leaves it to do and then end by that signal (EndBySignal).
// For a child that has the terminal, such as an editor: a signal that ends
// the parent must not leave it running there. One at a time.
class EndingSignalsPassedOn {
public:
    EndingSignalsPassedOn() noexcept;
    ~EndingSignalsPassedOn();
    EndingSignalsPassedOn(const EndingSignalsPassedOn&) = delete;
    EndingSignalsPassedOn& operator=(const EndingSignalsPassedOn&) = delete;

    // From now on each signal goes to child, a noted one at once.
    static void PassTo(pid_t child) noexcept;
    // The first ending signal that came, 0 for none.
    static int Noted() noexcept;

private:
    std::array<struct sigaction, NSIG> m_old{};
    std::array<bool, NSIG> m_bReplaced{};
};

// Holds the ending signals back while it lives, so that none arrives
// between the creation of a file and its registration.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() noexcept;
    ~EndingSignalsHeld() { (void)::sigprocmask(SIG_SETMASK, &m_old, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t m_old{};
};

}  // namespace ov

#endif  // OVPRINTCONF_ENDING_SIGNALS_H
