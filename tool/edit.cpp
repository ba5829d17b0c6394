// --edit: a private copy of the settings in the user's editor, checked,
// then saved through the locked save of an update (see edit.h).
#include "tool/edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "src_header/access.h"
#include "src_header/ending_signals.h"
#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "src_header/lines.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"
#include "src_header/replacement.h"
#include "src_header/report.h"
#include "tool/apply.h"
#include "tool/change.h"
#include "tool/diagnosis.h"
#include "tool/escape.h"
#include "tool/hints.h"
#include "tool/model_lists.h"
#include "tool/modes.h"
#include "tool/run.h"
#include "tool/settings_lock.h"
#include "tool/views.h"

namespace ov {
namespace {

// Said by the tool in the form of the module's messages; returns nCode.
int Say(std::string_view subject, std::string_view text, int nCode) {
    std::string line = "Error: ";
    line += subject;
    line += " :";
    line += text;
    line += " !!\n";
    (void)std::fwrite(line.data(), 1, line.size(), stderr);  // as ReportError, output errors are not ours to handle
    return nCode;
}

// A directory of the run's own under TMPDIR (mode 0700, a fresh name) that
// holds the copy: nobody else may enter it, so nobody else can read the
// copy, replace it or put anything beside it, whatever TMPDIR's mode. It
// goes with all that the editor left in it (a swap file, a backup) on every
// way out, the signals that end the process included.
class PrivateDirectory {
public:
    PrivateDirectory() = default;
    ~PrivateDirectory() { Remove(); }
    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // Makes it under parent, with the copy named for model holding text;
    // false with errno when it cannot.
    bool Create(const std::string& parent, std::string_view model, std::string_view text) {
        Remove();
        m_name = "ovprintconf_" + std::string(model);
        std::string path = parent + '/' + m_name + ".XXXXXX";
        {
            const EndingSignalsHeld held;
            if (::mkdtemp(path.data()) == nullptr) return false;
            m_path = std::move(path);
            RemoveOnEndingSignal(InFlight::kEditDirectory, m_path.c_str());
        }
        // The directory made, not one put at its name since: where others
        // may write TMPDIR they may rename it.
        UniqueFd fd(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0) return false;
        if (st.st_uid != ::geteuid()) {
            errno = EPERM;
            return false;
        }
        m_fd = std::move(fd);
        // Whatever the umask: the runner's alone, and the editor's to write.
        if (::fchmod(m_fd.Get(), S_IRWXU) != 0) return false;
        const UniqueFd copy(::openat(m_fd.Get(), m_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                     S_IRUSR | S_IWUSR));
        return copy && ::fchmod(copy.Get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(copy.Get(), text);
    }

    // The name the editor is given.
    std::string CopyPath() const { return m_path + '/' + m_name; }

    // The copy as the editor left it in this very directory: a regular file
    // of the runner's, opened without following a link. Invalid with errno.
    UniqueFd OpenCopy() const {
        UniqueFd fd(::openat(m_fd.Get(), m_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.Get(), &st) != 0) return {};
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return {};
        }
        return fd;
    }

    // Whether its name still names it: where others may write TMPDIR, they
    // may move it away and put another in its place, which the editor, given
    // the name, then writes.
    bool StillNamed() const noexcept {
        struct stat named {};
        struct stat made {};
        return ::lstat(m_path.c_str(), &named) == 0 && ::fstat(m_fd.Get(), &made) == 0 && SameFile(named, made);
    }

    void Remove() noexcept {
        if (m_path.empty()) return;
        if (m_fd) {
            RemoveEntriesAt(m_fd.Get());
            if (StillNamed()) (void)::rmdir(m_path.c_str());  // moved away: left empty where it was put
        } else {
            RemoveOwnDirectory(m_path.c_str());
        }
        ForgetOnEndingSignal(InFlight::kEditDirectory, m_path.c_str());
        m_fd.Reset();
        m_path.clear();
    }

private:
    std::string m_path;  // the directory
    std::string m_name;  // the copy's name in it
    UniqueFd m_fd;       // the directory, as made
};

// --- The editor

// The environment, read by this mode alone.
std::string_view Environment(const char* pszName) {
    const char* pszValue = std::getenv(pszName);  // NOLINT(concurrency-mt-unsafe): one thread
    return pszValue == nullptr ? std::string_view() : std::string_view(pszValue);
}

bool FoundOnPath(std::string_view name) {
    std::string_view path = Environment("PATH");
    if (path.empty()) path = "/usr/bin:/bin";
    for (;;) {
        const std::size_t nColon = path.find(':');
        const std::string_view dir = path.substr(0, nColon);
        const std::string file = (dir.empty() ? std::string(".") : std::string(dir)) + '/' + std::string(name);
        if (::access(file.c_str(), X_OK) == 0) return true;
        if (nColon == std::string_view::npos) return false;
        path.remove_prefix(nColon + 1);
    }
}

std::string EditorCommand() {
    for (const char* pszName : {"VISUAL", "EDITOR"}) {
        if (const std::string_view value = Environment(pszName); !value.empty()) return std::string(value);
    }
    return FoundOnPath("sensible-editor") ? "sensible-editor" : "vi";
}

// How the editor ended.
struct EditorEnd {
    int nErrno = 0;   // not 0: it could not be started, for this reason
    int nStatus = 0;  // the wait status
    int nSignal = 0;  // not 0: the ending signal the tool was sent meanwhile
};

// SIGINT and SIGQUIT as the user's shell gave them, for the editor: the
// tool ignores them while it waits, so that a Ctrl-C meant for the editor
// does not end the tool under it.
struct sigaction g_intAsGiven {};
struct sigaction g_quitAsGiven {};

// Whether the caller let sig (SIGINT or SIGQUIT) end the tool.
bool EndsTheTool(int nSignal) {
    const struct sigaction& given = nSignal == SIGINT ? g_intAsGiven : g_quitAsGiven;
    return (given.sa_flags & SA_SIGINFO) != 0 || given.sa_handler != SIG_IGN;
}

// Runs command on path and waits for it to end. A command of one word
// runs as that program; one with blanks or shell syntax runs through the
// shell, the path after it as "$@", as git runs its editor. Any other
// signal that would end the tool meanwhile goes on to the editor, and the
// tool waits for it to end: an editor left running on the terminal would
// write a copy nobody reads.
EditorEnd RunEditor(const std::string& command, const std::string& path) {
    const bool bShell = command.find_first_of("|&;<>()$`\\\"' \t\n*?[#~=%") != std::string::npos;
    const std::string script = command + " \"$@\"";
    std::vector<const char*> argv;
    if (bShell) {
        argv = {"/bin/sh", "-c", script.c_str(), command.c_str(), path.c_str(), nullptr};
    } else {
        argv = {command.c_str(), path.c_str(), nullptr};
    }
    EditorEnd end;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        end.nErrno = errno;
        return end;
    }
    const UniqueFd readEnd(pipeFds[0]);
    UniqueFd writeEnd(pipeFds[1]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction intBefore {};
    struct sigaction quitBefore {};
    (void)::sigaction(SIGINT, &ignore, &intBefore);
    (void)::sigaction(SIGQUIT, &ignore, &quitBefore);
    (void)std::fflush(nullptr);
    {
        const EndingSignalsPassedOn passedOn;  // SIGINT and SIGQUIT, ignored now, are the editor's own
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The editor's own signals: the handlers go at exec; the two
            // ignored ones come back as given.
            ForgetAllOnEndingSignal();
            (void)::sigaction(SIGINT, &g_intAsGiven, nullptr);
            (void)::sigaction(SIGQUIT, &g_quitAsGiven, nullptr);
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): execvp takes the words so
            ::execvp(argv[0], const_cast<char* const*>(argv.data()));
            const int nErrno = errno;
            (void)!::write(writeEnd.Get(), &nErrno, sizeof nErrno);
            ::_exit(127);
        }
        if (pid < 0) {
            end.nErrno = errno;
        } else {
            EndingSignalsPassedOn::PassTo(pid);
            writeEnd = UniqueFd();
            int nErrno = 0;
            ssize_t n = 0;
            while ((n = ::read(readEnd.Get(), &nErrno, sizeof nErrno)) < 0 && errno == EINTR) {
            }
            if (n == static_cast<ssize_t>(sizeof nErrno)) end.nErrno = nErrno;
            while (::waitpid(pid, &end.nStatus, 0) < 0 && errno == EINTR) {
            }
        }
        end.nSignal = EndingSignalsPassedOn::Noted();
    }
    (void)::sigaction(SIGINT, &intBefore, nullptr);
    (void)::sigaction(SIGQUIT, &quitBefore, nullptr);
    return end;
}

// 0 when the editor ended with status 0; otherwise it says why and returns
// kExitEditorFailed. An editor ended by a Ctrl-C (or a quit) ends the tool
// by the same signal once the directory is gone, where the caller let that
// signal end the tool.
int EditorOutcome(const EditorEnd& end, const std::string& command, PrivateDirectory& dir) {
    if (end.nErrno != 0) {
        Say(Safe(command), "cannot start the editor", 0);
        HintFileError(end.nErrno);
        return kExitEditorFailed;
    }
    if (WIFEXITED(end.nStatus) && WEXITSTATUS(end.nStatus) == 0) return 0;
    if (WIFSIGNALED(end.nStatus) && (WTERMSIG(end.nStatus) == SIGINT || WTERMSIG(end.nStatus) == SIGQUIT) &&
        EndsTheTool(WTERMSIG(end.nStatus))) {
        dir.Remove();
        EndBySignal(WTERMSIG(end.nStatus));
    }
    const std::string how = WIFEXITED(end.nStatus) ? "status " + std::to_string(WEXITSTATUS(end.nStatus))
                                                   : "signal " + std::to_string(WTERMSIG(end.nStatus));
    return Say(Safe(command), "the editor ended with " + how + "; nothing was saved", kExitEditorFailed);
}

// --- The questions

// Asks on the terminal until the answer is one of the letters; EOF is
// 'x', to quit.
char Ask(std::string_view question, std::string_view letters) {
    for (;;) {
        (void)std::fwrite(question.data(), 1, question.size(), stdout);
        (void)std::fflush(stdout);
        std::string answer;
        char c = 0;
        ssize_t n = 0;
        while ((n = ::read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') answer += c;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 && answer.empty()) {
            (void)std::fputc('\n', stdout);
            return 'x';
        }
        const std::size_t nFirst = answer.find_first_not_of(" \t");
        if (nFirst != std::string::npos && letters.find(answer[nFirst]) != std::string_view::npos)
            return answer[nFirst];
    }
}

// --- The copy's text and its checks

// The entries as the capability file left them, before any settings file
// was read: what each reading of a copy starts from.
using Entries = std::array<RcParam, RC_PARAM_COUNT>;

Entries EntriesOf(const RcInfo& info) {
    Entries entries{};
    std::copy_n(info.pParams, RC_PARAM_COUNT, entries.begin());
    return entries;
}

// A settings record of its own, for reading a copy into.
struct Record {
    Entries entries;
    RcInfo info;
    Record(const RcInfo& like, const Entries& start) : entries(start), info(like) { info.pParams = entries.data(); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
};

bool SameSettings(const RcInfo& a, const Entries& b) {
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& x = a.pParams[i];
        const RcParam& y = b[static_cast<std::size_t>(i)];
        const bool bSame = GetParamType(i, &a) == PARAM_TYPE_NUMBER ? x.nValue == y.nValue : x.nIndex == y.nIndex;
        if (!bSame) return false;
    }
    return true;
}

// The comment block at the top of a copy: what each key the model shows
// takes. Comments are skipped by the settings reader.
std::string CommentBlock(const RcInfo& info) {
    std::string out = "# The settings of the " + Safe(info.szModel) +
                      ", as the file holds them. Change the values after \"=\",\n"
                      "# then save and leave the editor: they are checked before anything is\n"
                      "# saved. Lines starting with \"#\" are not kept. What each key takes here:\n";
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = info.pParams[i];
        if (!ShowsEntry(info, i)) continue;
        ((out += "#   ") += param.pszName) += ':';
        if (GetParamType(i, &info) == PARAM_TYPE_NUMBER) {
            out += " a whole number from " + std::to_string(param.nMin) + " to " + std::to_string(param.nMax) + '\n';
            continue;
        }
        std::string choices = ChoicesText(info, i);
        std::replace(choices.begin(), choices.end(), '\n', ' ');
        if (choices.empty()) choices = "(nothing permitted) ";
        (out += ' ') += choices;
        out.back() = '\n';
    }
    return out + "\n";
}

struct Finding {
    int nLine = 0;
    unsigned nCode = 0;
    std::string subject;    // empty: the message without one
    int nAlsoOn = 0;        // for a key given twice: the line that gave it first
    bool bTooLong = false;  // a line longer than the reader reads whole
};

// The findings of one reading of a copy: the first few, shown, and how many
// more there are, so that a copy of a million bad lines does not print a
// million lines.
class Findings {
public:
    static constexpr std::size_t kShown = 20;
    void Add(Finding finding) {
        if (m_shown.size() < kShown) {
            m_shown.push_back(std::move(finding));
        } else {
            ++m_nMore;
        }
    }
    bool Empty() const { return m_shown.empty(); }
    // The status of quitting after them: the first one's code.
    int Status() const { return static_cast<int>(m_shown.front().nCode); }

    void Show() const {
        for (const Finding& finding : m_shown) {
            const std::string line = "line " + std::to_string(finding.nLine);
            if (finding.bTooLong) {
                const std::string text = line + " is longer than 1,023 bytes\n";
                (void)std::fwrite(text.data(), 1, text.size(), stderr);
                continue;
            }
            const std::string at = line + ": ";
            (void)std::fwrite(at.data(), 1, at.size(), stderr);
            (void)Report(finding.nCode, finding.subject.empty() ? nullptr : finding.subject.c_str());
            if (finding.nAlsoOn != 0) {
                const std::string also =
                    at + "the key is set on line " + std::to_string(finding.nAlsoOn) + " already\n";
                (void)std::fwrite(also.data(), 1, also.size(), stderr);
            }
        }
        if (m_nMore == 0) return;
        const std::string more = "... and " + std::to_string(m_nMore) + " more findings\n";
        (void)std::fwrite(more.data(), 1, more.size(), stderr);
    }

private:
    std::vector<Finding> m_shown;
    std::size_t m_nMore = 0;
};

int ReportCopyError(const std::string& path, int nErrno) {
    const int nCode = Report(ERR_OPEN_FILE, Safe(path).c_str());
    HintFileError(nErrno);
    return nCode;
}

// The line of each entry in a copy, from 1; 0 where it has none.
using LinesOf = std::array<int, RC_PARAM_COUNT>;

// Checks each line of the copy open at fd (named path) as an update checks
// its pairs: a value that is not the one the file holds (stored) must be
// one the model permits, a key must exist and come once, a line must set a
// key, no line may be longer than the reader reads whole, and the header
// must be one the reader takes, naming the file's printer. Without
// findings, reads the copy into edited with the settings reader. 0, or the
// status of a reading that failed otherwise (reported).
int ReadCopy(const UniqueFd& fd, const std::string& path, const RcInfo& file, const StoredText& stored, RcInfo& edited,
             Findings& findings, LinesOf& setOn) {
    LineReader reader(fd.Get(), true);
    bool bHeader = true;
    while (char* pszLine = reader.Next()) {
        const int nLine = reader.Line();
        // Never read in pieces: a piece of a long comment would be a setting.
        if (reader.TooLong()) {
            findings.Add({nLine, ERR_INVALID_OPTION, {}, 0, true});
            continue;
        }
        // The header as the reader takes it, naming the file's printer:
        // the save keeps that name.
        if (bHeader || IsHeaderLine(pszLine)) {
            if (!bHeader || HeaderName(pszLine) != file.szPrinter) findings.Add({nLine, ERR_PRINTER_NAME, {}, 0});
            bHeader = false;
            continue;
        }
        const std::string line = Safe(pszLine);
        char* pszEqual = std::strchr(pszLine, '=');
        if (pszEqual == nullptr) {
            findings.Add({nLine, ERR_INVALID_OPTION, line, 0});
            continue;
        }
        *pszEqual = '\0';
        const std::string_view value(pszEqual + 1);
        const int i = FindKey(pszLine, &edited);
        if (i < 0) {
            // The line the writer derives from the resolution is never read.
            if (pszLine != kResolutionKey) findings.Add({nLine, ERR_INVALID_OPTION, line, 0});
            continue;
        }
        int& nSetOn = setOn[static_cast<std::size_t>(i)];
        if (nSetOn != 0) {
            findings.Add({nLine, ERR_INVALID_OPTION, line, nSetOn});
            continue;
        }
        nSetOn = nLine;
        // What the file holds stands as the reader takes it; only a change
        // is checked, as only the pairs of an update are.
        if (stored.entries[static_cast<std::size_t>(i)] == value) continue;
        if (const int nSet = SetEntry(i, value, &edited, 1); nSet != SET_OK) {
            findings.Add({nLine, ErrorCodeOf(nSet), line, 0});
        }
    }
    if (reader.Failed()) return ReportCopyError(path, reader.Errno());
    // An emptied copy is no settings file: saved, it would set every default.
    if (bHeader) findings.Add({1, ERR_PRINTER_NAME, {}, 0});
    if (!findings.Empty()) return 0;
    // Checked: now read as the settings file is read.
    if (::lseek(fd.Get(), 0, SEEK_SET) != 0) return ReportCopyError(path, errno);
    const Failure failure = LoadRcFd(fd.Get(), &edited);
    return failure ? ReportCopyError(path, failure.nErrno) : 0;
}

// The settings of the edited record, under the lock, into the record the
// run read there: every entry, since the copy holds them all.
void TakeSettings(const RcInfo& edited, RcInfo& info) {
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        info.pParams[i].nIndex = edited.pParams[i].nIndex;
        info.pParams[i].nValue = edited.pParams[i].nValue;
    }
}

bool Differs(const RcInfo& edited, const Entries& file, int i) {
    const RcParam& param = edited.pParams[i];
    const RcParam& was = file[static_cast<std::size_t>(i)];
    return GetParamType(i, &edited) == PARAM_TYPE_NUMBER ? param.nValue != was.nValue : param.nIndex != was.nIndex;
}

// Whether the edit took a key back to its default by deleting the key's
// line from the copy: the file had the line, the copy has none (setOn).
bool DeletedLine(const RcInfo& edited, const Entries& file, const StoredText& stored, const LinesOf& setOn, int i) {
    const auto at = static_cast<std::size_t>(i);
    return stored.entries[at].has_value() && setOn[at] == 0 && Differs(edited, file, i);
}

// What the user's edit set, a deleted line among it, for the user to see
// (and to make again on a fresh copy).
std::string EditedText(const RcInfo& edited, const Entries& file, const StoredText& stored, const LinesOf& setOn) {
    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        if (!Differs(edited, file, i)) continue;
        ValueBuffer buf{};
        (((out += out.empty() ? "your edit set " : ", ") += edited.pParams[i].pszName) += '=') +=
            ValueText(edited, i, buf);
        if (DeletedLine(edited, file, stored, setOn, i)) out += " (its line deleted: back to its default)";
    }
    return out + '\n';
}

enum class Next { kEditAgain, kFreshCopy, kEnd };

std::string TemporaryDirectory() {
    const std::string_view dir = Environment("TMPDIR");
    return dir.empty() ? "/tmp" : std::string(dir);
}

// One edit, from the first copy to the end: each turn makes a copy of the
// settings file as it stands, where the save it leads to could be had,
// lets the user edit it, checks it and saves it, or edits it again.
class Session {
public:
    explicit Session(Run& run) : m_run(run), m_start(EntriesOf(run.Info())), m_parent(TemporaryDirectory()) {}

    int Edit() {
        for (;;) {
            m_nStatus = 0;
            if (const int nResult = MakeCopy()) return nResult;
            Next next = Next::kEditAgain;
            while (next == Next::kEditAgain) next = EditCopy();
            if (next == Next::kEnd) return m_nStatus;
        }
    }

private:
    // A copy of the settings file as it stands now, in a fresh private
    // directory; made only once the save it would lead to is known to be
    // possible.
    int MakeCopy() {
        WaitBudget budget = LockWait(m_run);
        std::string text;
        for (;;) {
            if (const int nResult = ReadFile(text)) return nResult;
            if (m_run.cmd.bDryRun) break;
            const int nCheck = CheckSave(budget);
            if (nCheck != kStartOver) {
                if (nCheck != 0) return nCheck;
                break;
            }
            // Changed between the reading and the lock: read it again.
            if (!budget.Pause()) return ReportBusy(m_run.rcPath);
        }
        m_given = CommentBlock(m_run.Info()) + text;
        if (!m_dir.Create(m_parent, m_run.Info().szModel, m_given)) {
            const int nErrno = errno;
            m_dir.Remove();
            return ReportCopyError(m_parent, nErrno);
        }
        return 0;
    }

    // Reads the settings file into the run and its text into text.
    int ReadFile(std::string& text) {
        std::copy(m_start.begin(), m_start.end(), m_run.Info().pParams);
        m_run.stored = {};
        if (const int nResult = ReadUnlocked(m_run, true)) return nResult;
        // The file the copy is made from, for the save's check that it is
        // still there unchanged: taken before its bytes are read for the
        // copy, so that a change after it is a change the save sees.
        if (!TakeSnapshot(m_run.settings.Get(), &m_base) || !ReadWholeFile(m_run.settings, &text)) {
            return ReportFileError(m_run.rcPath, errno);
        }
        m_file = EntriesOf(m_run.Info());
        m_stored = m_run.stored;
        return 0;
    }

    // What the save needs, checked before the editor opens, so that nobody
    // types an edit the save then refuses: the file's lock can be had, its
    // directory takes the save's new file, and the save's rule (the
    // directory, a sticky bit, everyone's access) lets this user save it. Refused as the update refuses, with its
    // status and hint; kStartOver when the file changed since it was read.
    int CheckSave(WaitBudget& budget) {
        SettingsLock lock;
        const Outcome locked = Lock(m_run, lock, budget);
        if (!locked) return kStartOver;
        if (*locked != 0) return *locked;
        if (CompareWithSnapshot(m_base, lock.Snapshot().status) != Comparison::kSame) return kStartOver;
        // The new file the save would make, made and removed at once.
        if (FileReplacement probe(m_run.rcPath); !probe.Create()) {
            return ReportSaveFailure(m_run, FileFailure(Step::kScratch), m_base.status);
        }
        // Then the rule the save follows, for this user: the step the save
        // would stop at, with its reason.
        switch (SaveAccessRefusal(m_run.rcPath.c_str(), m_base.status).reason) {
        case SaveRefusal::Reason::kNone:
            return 0;
        case SaveRefusal::Reason::kReadOnly:
            return ReportSaveFailure(m_run, FileFailure(Step::kScratch, EROFS), m_base.status);
        case SaveRefusal::Reason::kDirectory:
            return ReportSaveFailure(m_run, FileFailure(Step::kScratch, EACCES), m_base.status);
        case SaveRefusal::Reason::kSticky:
            return ReportSaveFailure(m_run, FileFailure(Step::kRename, EPERM), m_base.status);
        case SaveRefusal::Reason::kAccess:
            return ReportSaveFailure(m_run, FileFailure(Step::kAccess, EPERM), m_base.status);
        }
        return 0;
    }

    Next End(int nStatus) {
        m_nStatus = nStatus;
        return Next::kEnd;
    }

    // One turn of the editor on the copy, and what then.
    Next EditCopy() {
        const std::string command = EditorCommand();
        const EditorEnd end = RunEditor(command, m_dir.CopyPath());
        if (end.nSignal != 0) EndWhileEditing(end.nSignal);
        if (const int nResult = EditorOutcome(end, command, m_dir)) return End(nResult);
        // What is read back is the copy in the directory made for it; a
        // directory put in its place had the editor write elsewhere.
        if (!m_dir.StillNamed()) return End(ReportDirectoryMoved());
        const UniqueFd copy = m_dir.OpenCopy();
        if (!copy) return End(ReportCopyError(m_dir.CopyPath(), errno));
        Record edited(m_run.Info(), m_start);
        Findings findings;
        LinesOf setOn{};
        if (const int nResult =
                ReadCopy(copy, m_dir.CopyPath(), m_run.Info(), m_stored, edited.info, findings, setOn)) {
            return End(nResult);
        }
        if (!findings.Empty()) {
            findings.Show();
            if (Ask("What now? (e)dit again, e(x)it without saving: ", "ex") == 'e') return Next::kEditAgain;
            return End(findings.Status());
        }
        if (SameSettings(edited.info, m_file)) return End(NoChange());
        m_edits = EditedText(edited.info, m_file, m_stored, setOn);
        // A deleted line sets the key's default: not silently.
        for (int i = 0; i < RC_PARAM_COUNT; ++i) {
            if (!DeletedLine(edited.info, m_file, m_stored, setOn, i)) continue;
            (void)std::fwrite(m_edits.data(), 1, m_edits.size(), stderr);
            break;
        }
        if (m_run.cmd.bDryRun) {
            TakeSettings(edited.info, m_run.Info());
            return End(ReportUnwritten(m_run));
        }
        return Save(edited.info);
    }

    // The tool was sent a signal that ends it while the editor ran, and the
    // editor has ended too: nothing is saved, what the editor wrote to the
    // copy is kept in a file of the runner's own, and the tool ends by that
    // signal.
    [[noreturn]] void EndWhileEditing(int nSignal) {
        const EndingSignalsHeld held;  // a second one must not cut this short
        std::string text =
            "the run was ended by signal " + std::to_string(nSignal) + " while you edited; nothing was saved";
        if (const std::string kept = KeepCopy(); !kept.empty()) text += "; your copy is kept in " + Safe(kept);
        Say(Safe(m_run.rcPath), text, 0);
        m_dir.Remove();
        EndBySignal(nSignal);
    }

    // The copy, where the editor changed it, in a new file beside its
    // directory that only the runner may read and write (a fresh name, mode
    // 0600); its name, or "" when there is nothing to keep or it cannot be
    // kept.
    std::string KeepCopy() {
        std::string text;
        const UniqueFd copy = m_dir.OpenCopy();
        if (!copy || !ReadWholeFile(copy, &text) || text == m_given) return {};
        std::string path = m_parent + "/ovprintconf_" + std::string(m_run.Info().szModel) + ".kept.XXXXXX";
        const UniqueFd kept(::mkostemp(path.data(), O_CLOEXEC));
        if (!kept) return {};
        if (::fchmod(kept.Get(), S_IRUSR | S_IWUSR) != 0 || !WriteAll(kept.Get(), text) || ::fsync(kept.Get()) != 0) {
            (void)::unlink(path.c_str());  // nothing kept, and the message says none
            return {};
        }
        return path;
    }

    int ReportDirectoryMoved() {
        const int nCode = Report(ERR_OPEN_FILE, Safe(m_dir.CopyPath()).c_str());
        if (HintsWanted()) {
            SayHint(
                "the copy's directory was moved away while the editor ran and another put in its place: nothing "
                "was saved; give TMPDIR a directory only you may write");
        }
        return nCode;
    }

    // An edit that changes no setting writes nothing.
    int NoChange() {
        if (!m_run.cmd.bReport) return 0;
        std::string text;
        if (!ReadWholeFile(m_run.settings, &text)) return Report(ERR_OPEN_FILE, m_run.rcPath.c_str());
        if (WriteReport(m_run.Info(), m_run.rcPath, m_run.stored, text, text, m_run.cmd.bDryRun)) return 0;
        return Report(ERR_OPEN_FILE, "standard output");
    }

    Next Save(const RcInfo& edited) {
        m_run.stored = {};
        WaitBudget budget = LockWait(m_run);
        const Outcome outcome = ChangeOnce(
            [&](Run& run) {
                struct stat named {};
                if (::stat(run.rcPath.c_str(), &named) != 0 ||
                    CompareWithSnapshot(m_base, named) != Comparison::kSame) {
                    return kStartOver;
                }
                TakeSettings(edited, run.Info());
                return 0;
            },
            m_run, budget);
        if (!outcome) {
            Say(Safe(m_run.rcPath), "was changed by another program while you edited; nothing was saved", 0);
            (void)std::fwrite(m_edits.data(), 1, m_edits.size(), stderr);
            if (Ask("What now? (e)dit again from the file as it is now, e(x)it without saving: ", "ex") == 'e') {
                return Next::kFreshCopy;
            }
            return End(kExitSettingsBusy);
        }
        if (*outcome == kExitSettingsBusy) {
            if (Ask("What now? (e)dit again and save then, e(x)it without saving: ", "ex") == 'e') {
                return Next::kEditAgain;
            }
        }
        return End(*outcome);
    }

    Run& m_run;
    const Entries m_start;
    std::string m_parent;  // TMPDIR, or /tmp
    Entries m_file{};      // the entries as the file the copy was made from set them
    StoredText m_stored;   // that file's stored text
    FileSnapshot m_base;   // that file
    PrivateDirectory m_dir;
    std::string m_given;  // the copy as it was made
    std::string m_edits;  // what the edit set, as the user is shown it
    int m_nStatus = 0;
};

}  // namespace

int EditMode(Run& run) {
    if (::isatty(STDIN_FILENO) == 0 || ::isatty(STDOUT_FILENO) == 0) {
        const int nCode = Say("--edit", "needs a terminal on standard input and output", ERR_INVALID_OPTION);
        if (HintsWanted()) {
            (void)std::fputs("hint: a script gives the settings as OPTION VALUE pairs, or uses the collection\n",
                             stderr);
        }
        return nCode;
    }
    (void)::sigaction(SIGINT, nullptr, &g_intAsGiven);
    (void)::sigaction(SIGQUIT, nullptr, &g_quitAsGiven);
    Session session(run);
    return session.Edit();
}

}  // namespace ov
