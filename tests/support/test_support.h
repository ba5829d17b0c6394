// Helpers for tests that run the real binary against real files.
#ifndef OVPRINTCONF_TESTS_TEST_SUPPORT_H
#define OVPRINTCONF_TESTS_TEST_SUPPORT_H

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovtest {

// A directory that is removed with everything in it on destruction, even
// when an assertion failed.
class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);  // throws when missing
bool Exists(const std::string& path);           // without following a link
mode_t ModeOf(const std::string& path);         // permission bits
ino_t InodeOf(const std::string& path);         // without following a link
// Sets the modification time of path (not following a link) a day back, as
// a leftover that has lain abandoned for long.
void MakeOld(const std::string& path);
// MakeOld for every name in dir that contains part.
void MakeOldIn(const std::string& dir, const std::string& part = ".ovprintconf-new");
// The names in dir, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);

struct RunResult {
    int status = -1;  // exit status, or 128 + signal when killed
    std::string out;
    std::string err;
};

struct RunOptions {
    long fileSizeLimit = -1;      // RLIMIT_FSIZE in bytes, SIGXFSZ ignored
    long addressSpaceLimit = -1;  // RLIMIT_AS in bytes
    mode_t umask = 022;
    std::vector<std::string> prefix;  // a wrapper such as strace, run first
    std::function<void()> inChild;    // runs in the child before exec
    bool stderrTerminal = false;      // standard error a pseudo-terminal (raw), as a person sees it
};

// Waits until pred holds; false when it still does not after a minute
// (a failure, not a measure of speed).
template <typename Pred>
bool Eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::usleep(2000);
    }
    return true;
}

// Runs program with args; argv[0] is the program path as given.
RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options = {});

// A printer model under the driver root of the test build of the tool: its
// directory, its two files and a program name ovprintconf_<model>. Every
// instance has a name of its own, so tests may run in parallel.
class ScratchModel {
public:
    explicit ScratchModel(std::string name = "");
    // Runs of this model's program wait for their turn far longer than the
    // test build's 1.5 seconds, so that a busy machine cannot make a run of
    // many simultaneous ones give up.
    void UsePatientTool() const;
    ~ScratchModel();
    ScratchModel(const ScratchModel&) = delete;
    ScratchModel& operator=(const ScratchModel&) = delete;

    const std::string& Name() const { return m_name; }
    std::string Dir() const;
    std::string FuncPath() const;
    std::string RcPath() const;
    const std::string& Program() const { return m_program; }
    const ScopedTempDir& Scratch() const { return m_scratch; }

    void WriteFunc(const std::string& content) const { WriteFile(FuncPath(), content); }
    void WriteRc(const std::string& content) const { WriteFile(RcPath(), content); }
    std::string ReadRc() const { return ReadFile(RcPath()); }
    // What stands in the model's directory beside its two files.
    std::vector<std::string> Leftovers() const;

    RunResult Run(const std::vector<std::string>& args, const RunOptions& options = {}) const;

private:
    std::string m_name;
    ScopedTempDir m_scratch;
    std::string m_program;
};

// For RunOptions::inChild: the child's locale is lang alone (LANG, with
// LC_ALL, LC_MESSAGES, LC_CTYPE and LANGUAGE unset; "" unsets LANG too).
// ja_JP.UTF-8 and en_US.UTF-8, where the machine lacks them, come from the
// directory the test build makes them in with localedef.
void UseLocale(const std::string& lang);
// Whether UseLocale has ja_JP.UTF-8 and en_US.UTF-8; if not, why in *pWhy.
bool LocalesReady(std::string* pWhy);
// Whether text holds a character of Japanese script (hiragana, katakana
// or a kanji) in UTF-8.
bool HasJapanese(const std::string& text);
// Whether text is the C library's English text for an errno value.
bool IsSystemReason(const std::string& text);

// For RunOptions::inChild: become the unprivileged user nobody (when root).
void BecomeNobody();
// Whether nobody can run the model's program and reach its directory; the
// build tree may lie where nobody cannot go.
bool NobodyReaches(const ScratchModel& model);

// text with every occurrence of each placeholder replaced by its value.
std::string ReplaceAll(std::string text, const std::vector<std::pair<std::string, std::string>>& replacements);
// text as one word of a shell command: as it stands where every byte is one
// no shell treats specially, else in single quotes. A hint's command names
// the scratch paths so; the build tree's path may hold a "~" or a space.
std::string ShellWord(const std::string& text);

// What fn writes to standard error (fd 2) while it runs.
std::string CaptureStderr(const std::function<void()>& fn);

// The driver root and binary of the test build of the tool; the same tool
// with a long wait for the lock.
std::string DriverRoot();
std::string ToolBinary();
std::string PatientToolBinary();

// The settings file SaveRcFile writes for the built-in defaults, with one
// line per "Key=value" override.
std::string DefaultRc(const std::string& printer, const std::vector<std::string>& overrides = {});

// Whether text is a settings file as the tool writes it for printer: its
// header, then the 28 lines in order, whatever their values.
bool IsNormalisedRc(const std::string& text, const std::string& printer);

// Reads path whole, without a lock, as the driver's other programs do; ""
// when it cannot be opened.
std::string ReadUnlocked(const std::string& path);

// A program on a pseudo-terminal of its own, as a person runs it: its
// standard input, output and error are the terminal, it leads the
// terminal's session and process group, and the test types on it.
class Terminal {
public:
    // words[0] is the program (looked up in PATH); inChild runs in the
    // child before it starts (to set its environment).
    explicit Terminal(const std::vector<std::string>& words, const std::function<void()>& inChild = nullptr);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Started() const { return m_pid > 0 && m_master >= 0; }
    pid_t Pid() const { return m_pid; }
    // Waits until the output past what was waited for before shows text;
    // false when the program ended first or a minute passed (a failure,
    // not a measure of speed).
    bool WaitFor(const std::string& text);
    // Types text; false when the terminal did not take it whole.
    bool Type(const std::string& text) const;
    // Waits for the program and reads what it showed: its exit status, or
    // 128 + the signal that ended it. What it left running (an editor that
    // outlived it) may keep the terminal open: the end of the program, not
    // of the terminal, ends the wait.
    int Finish();
    // Everything the terminal showed, without the carriage returns it adds.
    std::string Output() const;

private:
    // Reads what the terminal has within nWaitMs; false when it had
    // nothing or is closed.
    bool ReadSome(int nWaitMs);

    pid_t m_pid = -1;
    int m_master = -1;
    std::string m_out;
    std::size_t m_nSeen = 0;
    bool m_bEnded = false;
};

// Starts words[0] with the rest as arguments, its output discarded; the
// caller waits for it. With bOwnGroup, in a process group of its own: a
// process the test stops must not share a group with processes that end
// meanwhile, or the kernel hangs the group up (an orphaned process group
// with a stopped member gets SIGHUP when a member ends).
pid_t Spawn(const std::vector<std::string>& words, bool bOwnGroup = false);
// Waits for pid: its exit status, or 128 + signal when killed.
int WaitFor(pid_t pid);

// The process strace started (its only child), or 0 while there is none.
pid_t TraceeOf(pid_t tracer);
// Whether strace's log says its tracee stopped on SIGSTOP: a tracee shows
// the same state at every traced call, so only the log tells the stop.
bool StoppedBySigstop(const std::string& log);

// Reads path without a lock, again and again, until every child has ended.
struct PollResult {
    int looks = 0;
    int bad = 0;                // reads that were not complete settings of printer
    std::vector<int> statuses;  // each child's exit status, 128 + signal when killed
    // When each child was seen to have ended: steady clock, nanoseconds
    // since its epoch.
    std::vector<std::int64_t> ended;
};
PollResult PollWhileRunning(const std::string& path, const std::string& printer, const std::vector<pid_t>& children);

// A capability file that permits Plain, Inkjet and Glossy for Media,
// AutoSelect, Tray1 and Tray2 for PaperSource, and Brightness -20..20.
std::string SmallFunc();

// A capability file that permits every choice and the range -100..100.
std::string PermitAllFunc();

}  // namespace ovtest

#endif  // OVPRINTCONF_TESTS_TEST_SUPPORT_H
