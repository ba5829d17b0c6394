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

#include "src_header/ending_signals.h"
#include "src_header/fdutil.h"
#include "src_header/lines.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"
#include "src_header/report.h"
#include "tool/apply.h"
#include "tool/diagnosis.h"
#include "tool/escape.h"
#include "tool/model_lists.h"
#include "tool/modes.h"
#include "tool/paths.h"
#include "tool/run.h"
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

class PrivateCopy {
public:
    PrivateCopy() = default;
    ~PrivateCopy() { Remove(); }
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    // Creates a copy of its own in dir holding text, readable and writable
    // by its owner alone; false with errno when it cannot.
    bool Create(const std::string& dir, std::string_view model, std::string_view text) {
        Remove();
        std::string path = dir + "/ovprintconf_" + std::string(model) + ".XXXXXX";
        const EndingSignalsHeld held;
        const UniqueFd fd(::mkostemp(path.data(), O_CLOEXEC));
        if (!fd) return false;
        m_path = std::move(path);
        RemoveOnEndingSignal(InFlight::kEditCopy, m_path.c_str());
        return ::fchmod(fd.Get(), S_IRUSR | S_IWUSR) == 0 && WriteAll(fd.Get(), text);
    }

    void Remove() noexcept {
        if (m_path.empty()) return;
        (void)::unlink(m_path.c_str());
        ForgetOnEndingSignal(InFlight::kEditCopy, m_path.c_str());
        m_path.clear();
    }

    const std::string& Path() const noexcept { return m_path; }

private:
    std::string m_path;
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
};

// SIGINT and SIGQUIT as the user's shell gave them, for the editor: the
// tool ignores them while it waits, so that a Ctrl-C meant for the editor
// does not end the tool under it.
struct sigaction g_intAsGiven {};
struct sigaction g_quitAsGiven {};

// Runs command on path and waits for it to end. A command of one word
// runs as that program; one with blanks or shell syntax runs through the
// shell, the path after it as "$@", as git runs its editor.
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
    const pid_t pid = ::fork();
    if (pid == 0) {
        ForgetAllOnEndingSignal();  // the editor's own signals, until it execs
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
        writeEnd = UniqueFd();
        int nErrno = 0;
        ssize_t n = 0;
        while ((n = ::read(readEnd.Get(), &nErrno, sizeof nErrno)) < 0 && errno == EINTR) {
        }
        if (n == static_cast<ssize_t>(sizeof nErrno)) end.nErrno = nErrno;
        while (::waitpid(pid, &end.nStatus, 0) < 0 && errno == EINTR) {
        }
    }
    (void)::sigaction(SIGINT, &intBefore, nullptr);
    (void)::sigaction(SIGQUIT, &quitBefore, nullptr);
    return end;
}

// 0 when the editor ended with status 0; otherwise it says why and returns
// kExitEditorFailed. An editor ended by a Ctrl-C (or a quit) ends the tool
// by the same signal, once the copy is gone.
int EditorOutcome(const EditorEnd& end, const std::string& command, PrivateCopy& copy) {
    if (end.nErrno != 0) {
        Say(Safe(command), "cannot start the editor", 0);
        HintFileError(end.nErrno);
        return kExitEditorFailed;
    }
    if (WIFEXITED(end.nStatus) && WEXITSTATUS(end.nStatus) == 0) return 0;
    if (WIFSIGNALED(end.nStatus) && (WTERMSIG(end.nStatus) == SIGINT || WTERMSIG(end.nStatus) == SIGQUIT)) {
        copy.Remove();
        (void)std::signal(WTERMSIG(end.nStatus), SIG_DFL);
        (void)::raise(WTERMSIG(end.nStatus));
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
    std::string subject;  // empty: the message without one
    int nAlsoOn = 0;      // for a key given twice: the line that gave it first
};

void ShowFindings(const std::vector<Finding>& findings) {
    for (const Finding& finding : findings) {
        const std::string at = "line " + std::to_string(finding.nLine) + ": ";
        (void)std::fwrite(at.data(), 1, at.size(), stderr);
        (void)Report(finding.nCode, finding.subject.empty() ? nullptr : finding.subject.c_str());
        if (finding.nAlsoOn != 0) {
            const std::string also = at + "the key is set on line " + std::to_string(finding.nAlsoOn) + " already\n";
            (void)std::fwrite(also.data(), 1, also.size(), stderr);
        }
    }
}

int ReportCopyError(const std::string& path, int nErrno) {
    const int nCode = Report(ERR_OPEN_FILE, Safe(path).c_str());
    HintFileError(nErrno);
    return nCode;
}

// Checks each line of the copy at path as an update checks its pairs: a
// value that is not the one the file holds (stored) must be one the model
// permits, a key must exist and come once, a line must set a key, and the
// header must name the file's printer. Without findings, reads the copy
// into edited with the settings reader. 0, or the status of a reading that
// failed otherwise (reported).
int ReadCopy(const std::string& path, const RcInfo& file, const StoredText& stored, RcInfo& edited,
             std::vector<Finding>& findings) {
    const UniqueFd fd = OpenRegularFd(path.c_str());
    if (!fd) return ReportCopyError(path, errno);
    LineReader reader(fd.Get());
    std::array<int, RC_PARAM_COUNT> setOn{};
    bool bHeader = true;
    while (char* pszLine = reader.Next()) {
        const int nLine = reader.Line();
        // The header names the file's printer, once: the save keeps it.
        if (bHeader || pszLine[0] == '[') {
            const std::string_view name = std::string_view(pszLine + 1).substr(0, std::strcspn(pszLine + 1, "]"));
            if (!bHeader || pszLine[0] != '[' || name != file.szPrinter)
                findings.push_back({nLine, ERR_PRINTER_NAME, {}, 0});
            bHeader = false;
            continue;
        }
        const std::string line = Safe(pszLine);
        char* pszEqual = std::strchr(pszLine, '=');
        if (pszEqual == nullptr) {
            findings.push_back({nLine, ERR_INVALID_OPTION, line, 0});
            continue;
        }
        *pszEqual = '\0';
        const std::string_view value(pszEqual + 1);
        const int i = FindKey(pszLine, &edited);
        if (i < 0) {
            // The line the writer derives from the resolution is never read.
            if (pszLine != kResolutionKey) findings.push_back({nLine, ERR_INVALID_OPTION, line, 0});
            continue;
        }
        int& nSetOn = setOn[static_cast<std::size_t>(i)];
        if (nSetOn != 0) {
            findings.push_back({nLine, ERR_INVALID_OPTION, line, nSetOn});
            continue;
        }
        nSetOn = nLine;
        // What the file holds stands as the reader takes it; only a change
        // is checked, as only the pairs of an update are.
        if (stored.entries[static_cast<std::size_t>(i)] == value) continue;
        if (const int nSet = SetEntry(i, value, &edited, 1); nSet != SET_OK) {
            findings.push_back({nLine, ErrorCodeOf(nSet), line, 0});
        }
    }
    if (reader.Failed()) return ReportCopyError(path, reader.Errno());
    // An emptied copy is no settings file: saved, it would set every default.
    if (bHeader) findings.push_back({1, ERR_PRINTER_NAME, {}, 0});
    if (!findings.empty()) return 0;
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

// What the user's edit set, for the user to make again on a fresh copy.
std::string EditedText(const RcInfo& edited, const Entries& file) {
    std::string out;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = edited.pParams[i];
        const RcParam& was = file[static_cast<std::size_t>(i)];
        const bool bNumber = GetParamType(i, &edited) == PARAM_TYPE_NUMBER;
        if (bNumber ? param.nValue == was.nValue : param.nIndex == was.nIndex) continue;
        ValueBuffer buf{};
        (((out += out.empty() ? "your edit set " : ", ") += param.pszName) += '=') += ValueText(edited, i, buf);
    }
    return out + '\n';
}

enum class Next { kEditAgain, kFreshCopy, kEnd };

class Session {
public:
    explicit Session(Run& run) : m_run(run), m_start(EntriesOf(run.Info())) {}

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
    // A copy of the settings file as it stands now.
    int MakeCopy() {
        std::copy(m_start.begin(), m_start.end(), m_run.Info().pParams);
        m_run.stored = {};
        if (const int nResult = ReadSettingsUnlocked(m_run)) return nResult;
        // The file the copy is made from, for the save's check that it is
        // still there unchanged: taken before its bytes are read for the
        // copy, so that a change after it is a change the save sees.
        std::string text;
        if (!TakeSnapshot(m_run.settings.Get(), &m_base) || !ReadWholeFile(m_run.settings, &text)) {
            const int nErrno = errno;
            const int nCode = Report(ERR_OPEN_FILE, m_run.rcPath.c_str());
            HintFileError(nErrno);
            return nCode;
        }
        m_file = EntriesOf(m_run.Info());
        m_stored = m_run.stored;
        std::string dir(Environment("TMPDIR"));
        if (dir.empty()) dir = "/tmp";
        if (!m_copy.Create(dir, m_run.Info().szModel, CommentBlock(m_run.Info()) + text)) {
            const int nErrno = errno;
            const int nCode = Report(ERR_OPEN_FILE, Safe(dir).c_str());
            HintFileError(nErrno);
            return nCode;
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
        if (const int nResult = EditorOutcome(RunEditor(command, m_copy.Path()), command, m_copy)) return End(nResult);
        Record edited(m_run.Info(), m_start);
        std::vector<Finding> findings;
        if (const int nResult = ReadCopy(m_copy.Path(), m_run.Info(), m_stored, edited.info, findings)) {
            return End(nResult);
        }
        if (!findings.empty()) {
            ShowFindings(findings);
            if (Ask("What now? (e)dit again, e(x)it without saving: ", "ex") == 'e') return Next::kEditAgain;
            return End(static_cast<int>(findings.front().nCode));
        }
        if (SameSettings(edited.info, m_file)) return End(NoChange());
        if (m_run.cmd.bDryRun) {
            TakeSettings(edited.info, m_run.Info());
            return End(ReportChangeUnwritten(m_run));
        }
        return Save(edited.info);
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
        const int nResult = ChangeLockedOnce(m_run, [&](Run& run) {
            struct stat named {};
            if (::stat(run.rcPath.c_str(), &named) != 0 || CompareWithSnapshot(m_base, named) != Comparison::kSame) {
                return kStartOver;
            }
            TakeSettings(edited, run.Info());
            return 0;
        });
        if (nResult == kStartOver) {
            Say(Safe(m_run.rcPath), "was changed by another program while you edited; nothing was saved", 0);
            const std::string edits = EditedText(edited, m_file);
            (void)std::fwrite(edits.data(), 1, edits.size(), stderr);
            if (Ask("What now? (e)dit again from the file as it is now, e(x)it without saving: ", "ex") == 'e') {
                return Next::kFreshCopy;
            }
            return End(kExitSettingsBusy);
        }
        if (nResult == kExitSettingsBusy) {
            if (Ask("What now? (e)dit again and save then, e(x)it without saving: ", "ex") == 'e') {
                return Next::kEditAgain;
            }
        }
        return End(nResult);
    }

    Run& m_run;
    const Entries m_start;
    Entries m_file{};     // the entries as the file the copy was made from set them
    StoredText m_stored;  // that file's stored text
    FileSnapshot m_base;  // that file
    PrivateCopy m_copy;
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
    run.rcPath = run.cmd.rcPath.value_or(RcFilePath(run.Info().szPrinter));
    Session session(run);
    return session.Edit();
}

}  // namespace ov
