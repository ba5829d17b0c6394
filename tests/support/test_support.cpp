/*
 * Runs programs as child processes on pipes or a pseudo-terminal, and builds and checks the files
 * they work on. Run forks, lets DrainPipes empty both outputs until they close, and only then
 * reaps the child; Spawn leaves the reaping to WaitFor or PollWhileRunning. ScratchModel pairs a
 * directory under the driver root with a link to the tool in a scratch directory and removes both
 * at its end. DefaultRc supplies the lines whose keys IsNormalisedRc compares. UseLocale and
 * BecomeNobody change the whole process, so they belong in a child between fork and exec.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "src_header/ovfiletool.h"

namespace fs = std::filesystem;

namespace ovtest {

ScopedTempDir::ScopedTempDir() {
    // mkdtemp overwrites the six X in place, so pattern must be writable and holds the real path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "ovprintconf-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ec;
    // Tests take permissions away; give them back so everything can go.
    for (auto it = fs::recursive_directory_iterator(m_path, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // chmod follows links, so a link to a directory is left out: its target may lie outside
        // this tree. The iterator enters a directory only on the next increment, so the mode given
        // here already lets it descend.
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
    }
    ::chmod(m_path.c_str(), 0755);
    fs::remove_all(m_path, ec);
}

void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    // Flushing here turns a late write error, such as a full disk, into an exception; the stream's
    // destructor would swallow it.
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool Exists(const std::string& path) {
    struct stat st {};
    // A dangling link counts as existing. Any failure of lstat reads as absent, also when a
    // directory on the way cannot be searched.
    return ::lstat(path.c_str(), &st) == 0;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    // Drops the file type and keeps the set-id and sticky bits: 0100644 gives 0644.
    return st.st_mode & 07777;
}

void MakeOld(const std::string& path) {
    const timespec dayAgo{::time(nullptr) - 24 * 3600, 0};
    const timespec times[2] = {dayAgo, dayAgo};
    if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::runtime_error("cannot set the times of " + path);
}

void MakeOldIn(const std::string& dir, const std::string& part) {
    for (const std::string& name : ListDir(dir))
        if (name.find(part) != std::string::npos) MakeOld(dir + "/" + name);
}

ino_t InodeOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("cannot stat " + path);
    return st.st_ino;
}

std::vector<std::string> ListDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // The directory iterator promises no order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// Takes over both descriptors and closes each at its end. They are read together because a child
// blocked on one full pipe would never finish the other.
void DrainPipes(int outFd, int errFd, RunResult& result) {
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative descriptor and sets its revents to 0, so a closed side can
            // stay in the array. A hang-up alone also sets revents, and the read below then finds
            // the end.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            // A pipe ends with 0 bytes, but a terminal's master side ends with EIO once its last
            // holder is gone. Every error except EINTR therefore counts as the end.
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

}  // namespace

RunResult Run(const std::string& program, const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> words = options.prefix;
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into words, which must not change before exec. With the prefix {"strace",
    // "-f"} the child runs strace, and program becomes its third word.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // The copies dup2 makes on 1 and 2 lose the close-on-exec flag, so the program keeps just
    // those. A spare write end inherited by some other process would hold back the end that
    // DrainPipes waits for.
    if (::pipe2(outPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (options.stderrTerminal) {
        // The terminal's side is read like a pipe; raw, so that the bytes
        // arrive as written.
        termios raw{};
        ::cfmakeraw(&raw);
        if (::openpty(&errPipe[0], &errPipe[1], nullptr, &raw, nullptr) != 0) throw std::runtime_error("openpty");
        ::fcntl(errPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(errPipe[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::umask(options.umask);
        // An ignored signal stays ignored across exec, so a write past the limit fails with EFBIG
        // instead of killing the program. A negative value means no limit, while 0 is a real one.
        if (options.fileSizeLimit >= 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (options.addressSpaceLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.addressSpaceLimit),
                               static_cast<rlim_t>(options.addressSpaceLimit)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // LeakSanitizer cannot run under ptrace (strace) in a sanitizer build.
        if (!options.prefix.empty()) ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        // Runs after the redirection, umask and limits, so what it prints lands in the result and
        // it can still override those settings.
        if (options.inChild) options.inChild();
        ::execvp(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which would
        // otherwise run or print twice. A program that cannot be started thus shows as status 127,
        // not as an exception.
        _exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    // The parent's write ends had to be closed first, or the pipes would never report their end.
    // Draining comes before waitpid because a child stuck on a full pipe cannot exit. A descendant
    // that keeps an output open prolongs the wait.
    RunResult result;
    DrainPipes(outPipe[0], errPipe[0], result);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    // A child killed by SIGKILL (9) gives 137, one that aborts (6) gives 134.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

std::string ShellWord(const std::string& text) {
    // An empty word needs quotes, or it would vanish from the command line.
    const bool bPlain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("_-+./:,@%=", c) != nullptr;
    });
    if (bPlain) return text;
    // A single quote cannot be escaped inside single quotes, so each one closes the quoting, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    return "'" + ReplaceAll(text, {{"'", "'\\''"}}) + "'";
}

std::string ReplaceAll(std::string text, const std::vector<std::pair<std::string, std::string>>& replacements) {
    for (const auto& [from, to] : replacements) {
        // The search resumes behind the inserted value, so a value that contains its own
        // placeholder, as in ShellWord, is not replaced again. Later pairs do act on text inserted
        // by earlier ones. A placeholder must not be empty.
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

std::string CaptureStderr(const std::function<void()>& fn) {
    // Text buffered earlier must reach the real standard error before fd 2 is switched; the flush
    // after fn likewise sends its text to the sink before the switch back. Working on the
    // descriptor also catches raw writes and child processes.
    std::fflush(stderr);
    FILE* sink = std::tmpfile();
    if (sink == nullptr) throw std::runtime_error("tmpfile");
    const int saved = ::dup(2);
    ::dup2(::fileno(sink), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // fd 2 shared its file offset with sink, which therefore stands behind the captured text.
    std::rewind(sink);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, sink)) > 0;) text.append(buf, n);
    std::fclose(sink);
    return text;
}

std::string DriverRoot() { return OV_E2E_ROOT; }
std::string ToolBinary() { return OV_E2E_BINARY; }
std::string PatientToolBinary() { return OV_E2E_PATIENT_BINARY; }

ScratchModel::ScratchModel(std::string name) : m_name(std::move(name)) {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart and the counter keeps instances within
    // one process apart: process 4242 gets m4242x0, then m4242x1.
    if (m_name.empty()) {
        m_name = "m";
        m_name.append(std::to_string(::getpid())).append("x").append(std::to_string(counter++));
    }
    fs::create_directories(Dir());
    // Unprivileged runs of the program (tests that drop to nobody) start here.
    ::chmod(m_scratch.Path().c_str(), 0755);
    m_program = m_scratch / ("ovprintconf_" + m_name);
    fs::create_symlink(ToolBinary(), m_program);
}

// create_symlink fails on an existing name, so the old link goes first. Program() keeps its path,
// and runs already started are not affected.
void ScratchModel::UsePatientTool() const {
    fs::remove(m_program);
    fs::create_symlink(PatientToolBinary(), m_program);
}

ScratchModel::~ScratchModel() {
    std::error_code ec;
    // Removes the model's top directory, two levels above Dir(). This holds for a name the caller
    // chose too, with whatever stood there before. The link goes afterwards with m_scratch.
    fs::remove_all(DriverRoot() + "/" + m_name, ec);
}

std::string ScratchModel::Dir() const { return DriverRoot() + "/" + m_name + "/bin/inf"; }
std::string ScratchModel::FuncPath() const { return Dir() + "/ov" + m_name + "func"; }
std::string ScratchModel::RcPath() const { return Dir() + "/ov" + m_name + "rc"; }

std::vector<std::string> ScratchModel::Leftovers() const {
    std::vector<std::string> names = ListDir(Dir());
    std::erase_if(names, [&](const std::string& name) {
        return name == fs::path(FuncPath()).filename() || name == fs::path(RcPath()).filename();
    });
    return names;
}

// The children file is empty while there is no child and cannot be opened once the tracer is gone;
// both make the extraction fail and give 0, so callers can poll this.
pid_t TraceeOf(pid_t tracer) {
    std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children");
    pid_t pid = 0;
    return children >> pid ? pid : 0;
}

bool StoppedBySigstop(const std::string& log) {
    // ReadFile throws on a missing file, so a log not yet created is answered first, as not
    // stopped.
    return Exists(log) && ReadFile(log).find("--- stopped by SIGSTOP ---") != std::string::npos;
}

void BecomeNobody() {
    // The order matters: after setuid the process has no right left to change its groups. If a
    // step fails, it exits with 99 rather than run the program as root.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
}

bool NobodyReaches(const ScratchModel& model) {
    const std::string probe =
        "test -x '" + model.Program() + "' && test -r '" + model.FuncPath() + "' && test -x '" + model.Dir() + "'";
    // The capability file must be written beforehand: test -r fails on a missing file, and the
    // answer is then false.
    return ovtest::Run("/bin/sh", {"-c", probe}, {.prefix = {}, .inChild = BecomeNobody}).status == 0;
}

RunResult ScratchModel::Run(const std::vector<std::string>& args, const RunOptions& options) const {
    return ovtest::Run(m_program, args, options);
}

std::string DefaultRc(const std::string& printer, const std::vector<std::string>& overrides) {
    static const char* const kLines[] = {
        "Media=PlainDuplex",
        "OVResolution=600",
        "BResolution=PlainNormal",
        "BiDirPrint=ON",
        "PaperType=A3",
        "PaperThick=Regular",
        "PaperSource=AutoSelect",
        "ColorOrMono=Mono",
        "ColorMatch=Natural",
        "JpegPrinting=Recommended",
        "HalfTone=Diffusion",
        "ColorEnhance=OFF",
        "SlowDrying=OFF",
        "OVVertLineAlignOther=OFF",
        "OVVertLineAlignA4Letter=OFF",
        "OVVertLineAlignA3B4Ledger=OFF",
        "OVMirror=OFF",
        "Duplex=None",
        "OVDuplexMode=Normal",
        "OVReduceSmudgeDx=OFF",
        "OVReduceSmudgeSx=OFF",
        "OVReduceSmudgeGP=OFF",
        "Brightness=0",
        "Contrast=0",
        "RedKey=0",
        "GreenKey=0",
        "BlueKey=0",
        "Log=OFF",
    };
    std::string out = "[" + printer + "]\n";
    for (std::string line : kLines) {
        // The key keeps its "=", so an override must match the whole key: "Media=Glossy" replaces
        // the Media line only. The last override of a key wins, and one with an unknown key has no
        // effect.
        const std::string key = line.substr(0, line.find('=') + 1);
        for (const std::string& o : overrides) {
            if (o.compare(0, key.size(), key) == 0) line = o;
        }
        out += line + "\n";
    }
    return out;
}

std::string SmallFunc() {
    return "[SelectionItem]\n"
           "Media={Plain,Inkjet,Glossy}\n"
           "PaperSource={AutoSelect,Tray1,Tray2}\n"
           "Brightness={\"-20~20\"}\n";
}

std::string PermitAllFunc() {
    std::string out = "[SelectionItem]\n";
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        out += p.pszName;
        // A parameter without a list of values is numerical and gets a quoted range instead of
        // choices.
        if (p.nCount == 0) {
            out += "={\"-100~100\"}\n";
            continue;
        }
        out += "={";
        for (int j = 0; j < p.nCount; ++j) out += std::string(j ? "," : "") + p.ppszValue[j];
        out += "}\n";
    }
    return out;
}

bool IsNormalisedRc(const std::string& text, const std::string& printer) {
    const std::string defaults = DefaultRc(printer);
    std::size_t a = 0;
    std::size_t b = 0;
    for (;;) {
        const std::size_t endA = text.find('\n', a);
        const std::size_t endB = defaults.find('\n', b);
        // Both texts must run out together, with nothing behind the last newline of text. A file
        // cut off inside a line has no endA while endB still exists, so it fails, as does an empty
        // one.
        if (endA == std::string::npos || endB == std::string::npos) return endA == endB && a == text.size();
        const std::string lineA = text.substr(a, endA - a);
        const std::string lineB = defaults.substr(b, endB - b);
        // The header has no "=", so find gives npos and the whole line is compared, printer name
        // included. For the other lines only the key counts: "Media=Glossy" matches
        // "Media=PlainDuplex".
        if (lineA.substr(0, lineA.find('=')) != lineB.substr(0, lineB.find('='))) return false;
        a = endA + 1;
        b = endB + 1;
    }
}

std::string ReadUnlocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // PollWhileRunning counts this empty text as a bad read, so a moment without the file shows up
    // there.
    if (fd < 0) return "";
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

pid_t Spawn(const std::vector<std::string>& words, bool bOwnGroup) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        // Set before exec, so the program itself never runs in the old group; the parent may
        // return from Spawn before this has happened.
        if (bOwnGroup) (void)::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // LeakSanitizer cannot run under strace
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

int WaitFor(pid_t pid) {
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0) {
        // Without EINTR the failure means there is nothing to wait for, for example because
        // PollWhileRunning has already reaped pid.
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

PollResult PollWhileRunning(const std::string& path, const std::string& printer, const std::vector<pid_t>& children) {
    PollResult result;
    result.statuses.assign(children.size(), -1);
    result.ended.assign(children.size(), 0);
    // Looks without a pause, since a half-written file may stand for only an instant. Every pid
    // must be an unreaped child of this process and listed once; otherwise waitpid never reports
    // it and running stays above 0.
    for (std::size_t running = children.size(); running > 0;) {
        ++result.looks;
        if (!IsNormalisedRc(ReadUnlocked(path), printer)) ++result.bad;
        for (std::size_t i = 0; i < children.size(); ++i) {
            int wstatus = 0;
            // -1 marks a child still running; real statuses are never negative. With WNOHANG
            // waitpid returns 0 until the child ends.
            if (result.statuses[i] != -1 || ::waitpid(children[i], &wstatus, WNOHANG) != children[i]) continue;
            result.statuses[i] = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            result.ended[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
            --running;
        }
    }
    return result;
}

Terminal::Terminal(const std::vector<std::string>& words, const std::function<void()>& inChild) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy) argv.push_back(word.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    // On failure m_pid is -1, which Started() reports; nothing is thrown.
    m_pid = ::forkpty(&m_master, nullptr, nullptr, &size);
    if (m_pid == 0) {
        if (inChild) inChild();
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
}

Terminal::~Terminal() {
    // Finish also reaps the killed program, so no zombie remains. After an earlier Finish m_pid is
    // -1 and nothing is signalled.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        (void)Finish();
    }
    if (m_master >= 0) ::close(m_master);
}

bool Terminal::WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    for (;;) {
        // Starts behind the previous match, so the same text must appear anew to count. It
        // searches the collected output rather than the latest read, because text may arrive split
        // over two reads. Carriage returns are still in m_out.
        const std::size_t nAt = m_out.find(text, m_nSeen);
        if (nAt != std::string::npos) {
            m_nSeen = nAt + text.size();
            return true;
        }
        // Checked after the search, so text that came with the last read is still found.
        if (m_bEnded || std::chrono::steady_clock::now() > deadline) return false;
        ReadSome(10);
    }
}

bool Terminal::Type(const std::string& text) const {
    return ::write(m_master, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

int Terminal::Finish() {
    int nStatus = 0;
    for (;;) {
        // Reading goes on during the wait, because a program blocked on a full terminal could not
        // exit.
        ReadSome(10);
        const pid_t done = ::waitpid(m_pid, &nStatus, WNOHANG);
        if (done == m_pid || (done < 0 && errno != EINTR)) break;
    }
    // The number may be reused once the program is reaped, so the destructor must not signal it.
    // Finish can therefore be called only once, and Started() is false from here on.
    m_pid = -1;
    while (ReadSome(0)) {
    }
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
}

std::string Terminal::Output() const {
    // Strips a copy: removing bytes from m_out itself would shift the position held in m_nSeen.
    std::string out = m_out;
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    return out;
}

bool Terminal::ReadSome(int nWaitMs) {
    if (m_bEnded) return false;
    pollfd pfd{m_master, POLLIN, 0};
    // A timeout or an interrupted poll leaves m_bEnded unset, so the caller may try again.
    if (::poll(&pfd, 1, nWaitMs) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) {
        m_bEnded = true;  // EIO: every holder of the terminal's side is gone
        return false;
    }
    m_out.append(buf, static_cast<std::size_t>(n));
    return true;
}

namespace {

constexpr const char* kTestLocales[] = {"ja_JP.UTF-8", "en_US.UTF-8"};

bool LocaleInstalled(const char* pszName) {
    const locale_t loc = ::newlocale(LC_ALL_MASK, pszName, nullptr);
    if (loc == nullptr) return false;
    ::freelocale(loc);
    return true;
}

// "" where the machine has the test locales, else the test build's own.
const std::string& TestLocPath() {
    // Decided once, so the LOCPATH that UseLocale sets later, which newlocale also consults,
    // cannot change the answer. If either locale is missing, both come from the build's directory.
    static const std::string path =
        std::all_of(std::begin(kTestLocales), std::end(kTestLocales), LocaleInstalled) ? "" : OV_TEST_LOCPATH;
    return path;
}

}  // namespace

bool LocalesReady(std::string* pWhy) {
    for (const char* pszName : kTestLocales) {
        if (TestLocPath().empty() || Exists(TestLocPath() + "/" + pszName + "/LC_CTYPE")) continue;
        *pWhy = std::string("no ") + pszName + " here nor in " + TestLocPath() + " (localedef, package locales)";
        return false;
    }
    return true;
}

// Changes only the environment; the program picks it up when it calls setlocale. The variables
// unset here outrank LANG, so one left over would win.
void UseLocale(const std::string& lang) {
    // LOCPATH stays as given unless the build's locales are needed.
    for (const char* pszName : {"LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANGUAGE"}) ::unsetenv(pszName);
    if (lang.empty()) {
        ::unsetenv("LANG");
    } else {
        ::setenv("LANG", lang.c_str(), 1);
    }
    if (!TestLocPath().empty()) ::setenv("LOCPATH", TestLocPath().c_str(), 1);
}

bool HasJapanese(const std::string& text) {
    // Written as k + 2 because size() - 2 would wrap round for shorter texts. Stepping by bytes is
    // enough: the lead bytes E3 to E9 never occur inside a UTF-8 character.
    for (std::size_t k = 0; k + 2 < text.size(); ++k) {
        const auto b0 = static_cast<unsigned char>(text[k]);
        const auto b1 = static_cast<unsigned char>(text[k + 1]);
        // U+3040..U+30FF: E3 81 80 .. E3 83 BF; U+4E00..U+9FFF: E4 B8 80 .. E9 BF BF.
        if (b0 == 0xE3 && b1 >= 0x81 && b1 <= 0x83) return true;
        // Under E4 the kanji start at second byte B8, while E5 to E9 lie wholly in range: U+65E5
        // is E6 97 A5 and matches.
        if ((b0 == 0xE4 && b1 >= 0xB8) || (b0 >= 0xE5 && b0 <= 0xE9)) return true;
    }
    return false;
}

// The whole text must be equal, without prefix or newline. strerror follows the locale of the
// calling process, so the texts are English only while the test itself has not switched to
// another.
bool IsSystemReason(const std::string& text) {
    for (int nErrno = 1; nErrno < 134; ++nErrno) {
        if (text == std::strerror(nErrno)) return true;
    }
    return false;
}

}  // namespace ovtest
