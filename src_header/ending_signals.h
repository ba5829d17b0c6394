// The signals that end a sound process by default, and the files of a run
// they remove before they end it: a save's scratch file, --edit's private
// copy. A Ctrl-C, a timeout, a logout, a file size or CPU limit or a reader
// gone from a pipe must leave neither behind.
#ifndef OVPRINTCONF_ENDING_SIGNALS_H
#define OVPRINTCONF_ENDING_SIGNALS_H

#include <csignal>

namespace ov {

// The kinds of file a run may have in flight, one of each at a time.
enum class InFlight : unsigned char { kSaveScratch, kEditCopy };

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
