// Simultaneous runs on one settings file: nobody's change is lost, a reader
// never finds the file missing or half-written, a run that cannot get its
// turn gives up, and nobody outside can hold a run up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/run.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Eventually;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;

// flock(2) on path, held while the object lives, as a cooperating run
// holds it on the settings file.
class FileLock {
public:
    explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    ~FileLock() { ::close(m_fd); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int m_fd;
};

// Runs fn in a child process until the object goes; returns once fn has
// signalled through ready(). The child is killed at the end.
class Holder {
public:
    explicit Holder(const std::function<void(const std::function<void()>& ready)>& fn) {
        int pipeFds[2];
        EXPECT_EQ(::pipe(pipeFds), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            fn([&] { (void)!::write(pipeFds[1], "x", 1); });
            for (;;) ::pause();
        }
        ::close(pipeFds[1]);
        char byte = 0;
        EXPECT_EQ(::read(pipeFds[0], &byte, 1), 1);
        ::close(pipeFds[0]);
    }
    ~Holder() {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    pid_t m_pid = -1;
};

// Each process owns one selection option with at least two choices and sets
// it to its choices in turn; its last value is its second choice.
struct Owner {
    std::string option, key, first, second;
};

std::vector<Owner> Owners(int count) {
    std::vector<Owner> owners;
    for (int i = 0; i < RC_PARAM_COUNT && static_cast<int>(owners.size()) < count; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        if (p.nCount >= 2) owners.push_back({p.pszOption, p.pszName, p.ppszValue[0], p.ppszValue[1]});
    }
    return owners;
}

// Whether the strace log at path shows a scratch file of rc renamed over it.
bool RenamedIntoPlace(const std::string& log, const std::string& rc) {
    const std::string text = ReadFile(log);
    for (std::size_t at = text.find(rc + ".ovprintconf-new."); at != std::string::npos;
         at = text.find(rc + ".ovprintconf-new.", at + 1)) {
        const std::size_t start = text.rfind('\n', at) + 1;
        const std::string line = text.substr(start, text.find('\n', at) - start);
        if (line.starts_with("rename") && line.find("\"" + rc + "\") = 0") != std::string::npos) return true;
    }
    return false;
}

enum class Tracing { kNone, kRenames, kRenamesWithoutLocking };

// What a writer process records, in memory shared with the test, of its
// last run that ended 0; record 0 also tells the writers when another
// program that takes no lock has stopped replacing the file.
struct WriterRecord {
    std::atomic<int> lastOkRun{-1};
    std::atomic<bool> lastOkAfterEditor{false};  // that run began once the editor had done
    std::atomic<int> busy{0};                    // runs that ended 13
    std::atomic<bool> editorDone{false};         // the editor's last replacement has ended
};

// Records of count writers in memory their processes share with the test.
class SharedRecords {
public:
    explicit SharedRecords(std::size_t count) : m_size(sizeof(WriterRecord) * count) {
        void* p = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(p, MAP_FAILED);
        m_records = static_cast<WriterRecord*>(p);
        for (std::size_t i = 0; i < count; ++i) new (&m_records[i]) WriterRecord;
    }
    ~SharedRecords() { ::munmap(m_records, m_size); }
    SharedRecords(const SharedRecords&) = delete;
    SharedRecords& operator=(const SharedRecords&) = delete;
    WriterRecord& operator[](std::size_t i) const { return m_records[i]; }

private:
    std::size_t m_size;
    WriterRecord* m_records = nullptr;
};

struct WriterOptions {
    std::function<void()> inChild;  // runs in each run's process before exec
    Tracing tracing = Tracing::kNone;
    bool busyAllowed = false;                 // a run may end 13, with the busy message
    const SharedRecords* pRecords = nullptr;  // where each writer records its last run that ended 0
    // With records: the writers go on past their runs until the editor is
    // done, and then make two more, so that some change follows the editor's.
    bool bOutlastEditor = false;
};

// The value owner sets in its run number run.
const std::string& ValueOfRun(const Owner& owner, int run) { return run % 2 == 0 ? owner.first : owner.second; }

// Starts one process per owner that runs its updates; returns their pids.
// A process ends 1 when one of its runs failed; what each failed run said
// is in writer-<k>.failures in the model's scratch directory. When traced,
// a run that ends 0 must have renamed its file into place; without
// locking, flock fails in every run as on a file system that has none.
std::vector<pid_t> StartWriters(const ScratchModel& model, const std::vector<Owner>& owners, int runs,
                                const WriterOptions& options = {}) {
    std::vector<pid_t> children;
    const std::string busy = "Error: " + model.RcPath() + " :settings file is locked by another run !!\n";
    for (std::size_t k = 0; k < owners.size(); ++k) {
        const Owner& owner = owners[k];
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            const std::string log = model.Scratch() / ("writer-" + std::to_string(k) + ".log");
            std::vector<std::string> prefix;
            if (options.tracing != Tracing::kNone) prefix = {"strace", "-qq", "-o", log, "-e", "trace=flock,rename"};
            if (options.tracing == Tracing::kRenamesWithoutLocking)
                prefix.insert(prefix.end(), {"-e", "inject=flock:error=ENOLCK"});
            std::string failures;
            int runsAfterEditor = 0;
            const auto goOn = [&](int run) {
                if (!options.bOutlastEditor) return run < runs;
                if ((*options.pRecords)[0].editorDone) ++runsAfterEditor;
                return run < runs || runsAfterEditor <= 2;
            };
            for (int run = 0; goOn(run); ++run) {
                const bool bAfterEditor = options.pRecords != nullptr && (*options.pRecords)[0].editorDone;
                const RunResult r =
                    model.Run({owner.option, ValueOfRun(owner, run)}, {.prefix = prefix, .inChild = options.inChild});
                const bool ok = r.status == 0 && r.err.empty();
                if (ok && options.tracing != Tracing::kNone && !RenamedIntoPlace(log, model.RcPath())) {
                    failures += "run " + std::to_string(run) + ": ended 0 without its rename\n";
                } else if (ok && options.pRecords != nullptr) {
                    (*options.pRecords)[k].lastOkRun = run;
                    (*options.pRecords)[k].lastOkAfterEditor = bAfterEditor;
                } else if (!ok && options.busyAllowed && r.status == ov::kExitSettingsBusy && r.err == busy) {
                    if (options.pRecords != nullptr) ++(*options.pRecords)[k].busy;
                } else if (!ok) {
                    failures += "run " + std::to_string(run) + ": status " + std::to_string(r.status) + ": " + r.err;
                }
            }
            if (!failures.empty())
                ovtest::WriteFile(model.Scratch() / ("writer-" + std::to_string(k) + ".failures"), failures);
            _exit(failures.empty() ? 0 : 1);
        }
        children.push_back(pid);
    }
    return children;
}

// What the writers' failed runs said, for a failure message.
std::string Failures(const ScratchModel& model) {
    std::string text;
    for (const std::string& name : ovtest::ListDir(model.Scratch().Path()))
        if (name.ends_with(".failures")) text += ReadFile(model.Scratch() / name);
    return text;
}

void ExpectAllSucceeded(const std::vector<pid_t>& children, const ScratchModel& model) {
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << Failures(model);
    }
}

std::string LastValues(const ScratchModel& model, const std::vector<Owner>& owners) {
    std::vector<std::string> last;
    for (const Owner& owner : owners) last.push_back(owner.key + "=" + owner.second);
    return DefaultRc(model.Name(), last);
}

TEST(Concurrency, ManyWritersLoseNothingAndReadersNeverWait) {
    constexpr int kProcesses = 16;
    constexpr int kRuns = 24;  // even: each ends on its second choice
    ScratchModel model;
    model.UsePatientTool();
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));
    const std::vector<Owner> owners = Owners(kProcesses);
    ASSERT_EQ(owners.size(), static_cast<size_t>(kProcesses));
    const std::vector<pid_t> children = StartWriters(model, owners, kRuns);

    // Meanwhile a reader that takes no lock, as the driver's other programs
    // do, finds the path naming whole settings every time.
    const ovtest::PollResult poll = ovtest::PollWhileRunning(model.RcPath(), model.Name(), children);
    EXPECT_EQ(poll.bad, 0) << "of " << poll.looks << " looks";
    EXPECT_EQ(poll.statuses, std::vector<int>(children.size(), 0)) << Failures(model);
    EXPECT_EQ(model.ReadRc(), LastValues(model, owners));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

// Writers that nothing serialises, with a reader that takes no lock: the
// path always names complete settings, and every run that ends 0 renamed
// its own file into place.
class Unserialised : public ::testing::Test {
protected:
    void SetUp() override {
        if (ovtest::Run("strace", {"-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
        model.UsePatientTool();
        model.WriteFunc(ovtest::PermitAllFunc());
        model.WriteRc(DefaultRc(model.Name()));
    }
    ScratchModel model;
};

TEST_F(Unserialised, WritersOnAFileSystemWithoutLocking) {
    // Without a lock, runs that overlap start over until they find a quiet
    // moment, or end busy (13) once their wait is spent.
    const std::vector<pid_t> writers =
        StartWriters(model, Owners(16), 50, {.tracing = Tracing::kRenamesWithoutLocking, .busyAllowed = true});
    const ovtest::PollResult poll = ovtest::PollWhileRunning(model.RcPath(), model.Name(), writers);
    RecordProperty("looks", poll.looks);  // how often the reader looked, for the record
    EXPECT_EQ(poll.bad, 0) << "of " << poll.looks << " looks";
    EXPECT_EQ(poll.statuses, std::vector<int>(writers.size(), 0)) << Failures(model);
    EXPECT_TRUE(ovtest::IsNormalisedRc(model.ReadRc(), model.Name()));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST_F(Unserialised, LockedWritersWhileAnEditorReplacesTheFile) {
    // An editor that takes no lock replaces the file again and again with
    // settings of its own while 16 locked writers run; then it stops, and
    // the writers go on. A writer whose file was replaced under it starts
    // over on the editor's file, or ends busy (13) once its wait is spent.
    const std::vector<Owner> owners = Owners(16);
    const SharedRecords records(owners.size());
    const std::vector<pid_t> writers =
        StartWriters(model, owners, 50,
                     {.tracing = Tracing::kRenames, .busyAllowed = true, .pRecords = &records, .bOutlastEditor = true});
    const std::string edited = model.Dir() + "/editor-copy";
    const pid_t editor = ::fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
        for (int i = 0; i < 300; ++i) {
            ovtest::WriteFile(edited, DefaultRc(model.Name(), {"Log=ON"}));
            (void)::rename(edited.c_str(), model.RcPath().c_str());
            ::usleep(1000);
        }
        records[0].editorDone = true;
        _exit(0);
    }
    std::vector<pid_t> all = writers;
    all.push_back(editor);
    const ovtest::PollResult poll = ovtest::PollWhileRunning(model.RcPath(), model.Name(), all);
    RecordProperty("looks", poll.looks);  // how often the reader looked, for the record
    EXPECT_EQ(poll.bad, 0) << "of " << poll.looks << " looks";
    EXPECT_EQ(poll.statuses, std::vector<int>(all.size(), 0)) << Failures(model);
    EXPECT_FALSE(ovtest::Exists(edited));

    // A writer whose last successful run began once the editor had done kept
    // its change; one that ran before may have been overwritten by a later
    // replacement. Each writer made two runs after the editor was done.
    const std::string text = model.ReadRc();
    EXPECT_TRUE(ovtest::IsNormalisedRc(text, model.Name())) << text;
    int checked = 0;
    for (std::size_t k = 0; k < owners.size(); ++k) {
        const int run = records[k].lastOkRun;
        if (run < 0 || !records[k].lastOkAfterEditor) continue;
        ++checked;
        const std::string line = "\n" + owners[k].key + "=" + ValueOfRun(owners[k], run) + "\n";
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    }
    int busy = 0;
    for (std::size_t k = 0; k < owners.size(); ++k) busy += records[k].busy;
    RecordProperty("writers checked", checked);
    RecordProperty("runs that ended busy", busy);
    EXPECT_GT(checked, 0) << "no writer ran after the editor: nothing was shown";
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST(Concurrency, UnprivilegedWritersInADirectoryTheyCannotList) {
    constexpr int kProcesses = 8;
    constexpr int kRuns = 24;  // even: each ends on its second choice
    ScratchModel model;
    model.UsePatientTool();
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));
    ::chmod(model.RcPath().c_str(), 0666);
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    ASSERT_EQ(::chmod(model.Dir().c_str(), 0733), 0);
    const std::vector<Owner> owners = Owners(kProcesses);
    ExpectAllSucceeded(StartWriters(model, owners, kRuns, {.inChild = ovtest::BecomeNobody}), model);
    EXPECT_EQ(model.ReadRc(), LastValues(model, owners));
    ::chmod(model.Dir().c_str(), 0755);
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

// One model whose capability file permits Inkjet, for the tests of the lock.
class Locking : public ::testing::Test {
protected:
    void SetUp() override {
        model.WriteFunc("[SelectionItem]\nMedia={Inkjet}\n");
        model.WriteRc(DefaultRc(model.Name()));
    }
    // A run, and how long it took.
    std::pair<RunResult, std::chrono::milliseconds> TimedRun(const std::vector<std::string>& args) const {
        const auto start = std::chrono::steady_clock::now();
        RunResult r = model.Run(args);
        return {r, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
    }
    ScratchModel model;
};

TEST_F(Locking, UpdateThatCannotGetItsTurnGivesUpAndChangesNothing) {
    FileLock lock(model.RcPath());
    const auto [r, waited] = TimedRun({"-md", "Inkjet"});
    EXPECT_EQ(r.status, ov::kExitSettingsBusy);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :settings file is locked by another run !!\n");
    EXPECT_EQ(r.out, "");
    // The test build waits 1.5 seconds before it gives up.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});

    // Reading runs take no lock: with the lock still held, they end with
    // their own status, not 13.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-md"}}) {
        const RunResult read = model.Run(args);
        EXPECT_EQ(read.status, args.empty() ? 0 : ERR_INVALID_OPTION) << read.err;
    }
}

TEST_F(Locking, LocksOfUsersWhoCannotOpenTheFileHaveNoEffect) {
    ::chmod(model.RcPath().c_str(), 0600);
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // nobody locks the settings directory, which every user can open, and
    // tries the settings file, which it cannot.
    const std::string dir = model.Dir();
    const std::string rc = model.RcPath();
    Holder holder([&](const std::function<void()>& ready) {
        ovtest::BecomeNobody();
        const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dirFd < 0 || ::flock(dirFd, LOCK_EX) != 0) _exit(3);
        if (::open(rc.c_str(), O_RDONLY) >= 0) _exit(4);
        ready();
    });
    // The directory stays locked for good: an update that waited for that
    // lock would end 13 after its wait.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-md", "Inkjet"}}) {
        const RunResult r = model.Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(Locking, WriterKilledHoldingTheLockDoesNotHoldUpTheNext) {
    {
        const std::string rc = model.RcPath();
        Holder holder([&](const std::function<void()>& ready) {
            FileLock lock(rc);
            ready();
        });
    }  // killed here, holding the lock
    // A lock outliving its holder would make the run end 13.
    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

// Whether process pid has a descriptor open on the file of inode ino.
bool HasOpen(pid_t pid, ino_t ino) {
    std::error_code error;  // none while the process has not started, or has ended
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && st.st_ino == ino) return true;
    }
    return false;
}

TEST_F(Locking, RunWaitsForItsTurn) {
    // The tool as installed, which waits 10 seconds: ample for this test
    // on a loaded machine. The sample tk201 permits Inkjet.
    const std::string program = model.Scratch() / "ovprintconf_tk201";
    ASSERT_EQ(::symlink(OV_SAMPLE_BINARY, program.c_str()), 0);
    const std::string rc = model.RcPath();
    auto holder = std::make_unique<Holder>([&](const std::function<void()>& ready) {
        FileLock lock(rc);
        ready();
        for (;;) ::pause();  // held until the holder is killed
    });
    const pid_t pid = ovtest::Spawn({program, "-md", "Inkjet", "-rcfile", rc});
    // It has the file open while the holder has its lock: it is waiting,
    // and has not changed the file.
    ASSERT_TRUE(Eventually([&] { return HasOpen(pid, ovtest::InodeOf(rc)); }));
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    holder.reset();  // the holder goes, and the lock with it
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

// The inode the descriptor fd of process pid refers to; 0 when it has none.
ino_t InodeOfDescriptor(pid_t pid, int fd) {
    struct stat st {};
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string LockedEdit() { return std::string(OV_SOURCE_DIR) + "/examples/locked-edit.sh"; }

TEST_F(Locking, TheExampleScriptLocksTheFileThePathNamesNow) {
    // A run holds the lock; the script waits for it. Meanwhile the file is
    // replaced and a second run locks the new one: the script must wait for
    // that one too, rather than edit under the lock of a file that is gone.
    const std::string rc = model.RcPath();
    const std::string mark = model.Scratch() / "ran";
    auto first = std::make_unique<FileLock>(rc);
    const ino_t replaced = ovtest::InodeOf(rc);
    const pid_t script = ovtest::Spawn({"bash", LockedEdit(), rc, "sh", "-c",
                                        "touch '" + mark + "' && new=$(sed 's/^Media=.*/Media=Glossy/' \"$0\") && " +
                                            "printf '%s\\n' \"$new\" >\"$0\""});
    ASSERT_TRUE(Eventually([&] { return InodeOfDescriptor(script, 9) == replaced; }));

    const std::string edited = model.Scratch() / "edited";
    ovtest::WriteFile(edited, DefaultRc(model.Name(), {"Contrast=3"}));
    ASSERT_EQ(::rename(edited.c_str(), rc.c_str()), 0);
    auto second = std::make_unique<FileLock>(rc);
    const ino_t current = ovtest::InodeOf(rc);
    first.reset();
    // The script opened the file that stands there now; while its lock is
    // held, the command has not run.
    ASSERT_TRUE(Eventually([&] { return InodeOfDescriptor(script, 9) == current; }));
    EXPECT_FALSE(ovtest::Exists(mark));

    second.reset();
    EXPECT_EQ(ovtest::WaitFor(script), 0);
    EXPECT_TRUE(ovtest::Exists(mark));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Glossy", "Contrast=3"}));
    // And the tool's next run takes its turn as usual.
    const RunResult next = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet", "Contrast=3"}));
}

TEST_F(Locking, TheExampleScriptWaitsAsLongAsTheToolAndRefusesWhatTheToolRefuses) {
    const std::string rc = model.RcPath();
    const std::string mark = model.Scratch() / "ran";
    const std::vector<std::string> command = {"bash", LockedEdit(), rc, "sh", "-c", "touch '" + mark + "'"};
    {
        const FileLock held(rc);
        const RunResult busy = ovtest::Run("env", [&] {
            std::vector<std::string> words = {"LOCK_WAIT=1"};
            words.insert(words.end(), command.begin(), command.end());
            return words;
        }());
        EXPECT_EQ(busy.status, 13);
        EXPECT_EQ(busy.err, "Error: " + rc + " :settings file is locked by another run !!\n");
        EXPECT_FALSE(ovtest::Exists(mark));
    }
    // A FIFO at the path would block whoever opens it: refused at once.
    const std::string fifo = model.Scratch() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const RunResult refused = ovtest::Run("bash", {LockedEdit(), fifo, "true"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: " + fifo + " :cannot open file !!\n");

    // A command that replaces the file is told that it lost the lock.
    const RunResult replaced = ovtest::Run("bash", {LockedEdit(), rc, "sed", "-i", "s/^Media=.*/Media=Inkjet/"});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_NE(replaced.err.find("the command replaced " + rc + " instead of changing it in place"), std::string::npos)
        << replaced.err;
}

TEST_F(Locking, TheExampleScriptKeepsTheLockUntilItsCommandHasEnded) {
    // The command, told to stop, finishes its write first (here: once the
    // test lets it). The script passes the signal on and holds the lock
    // until then, so an update meanwhile waits and gives up, and the
    // command's write never lands over a change made after the signal.
    const std::string rc = model.RcPath();
    const std::string started = model.Scratch() / "started";
    const std::string told = model.Scratch() / "told";
    const std::string go = model.Scratch() / "go";
    const std::string body = "trap 'touch " + told + "; while [ ! -e " + go +
                             " ]; do sleep 0.01; done; printf \"%s\\nContrast=5\\n\" \"$old\" >\"$1\"; exit 7' TERM; "
                             "old=$(cat \"$1\"); touch " +
                             started + "; while :; do sleep 0.05; done";
    const pid_t script = ovtest::Spawn({"bash", LockedEdit(), rc, "sh", "-c", body, "sh"}, true);
    ASSERT_TRUE(Eventually([&] { return ovtest::Exists(started); }));
    ASSERT_EQ(::kill(script, SIGTERM), 0);
    ASSERT_TRUE(Eventually([&] { return ovtest::Exists(told); }));
    const RunResult waiting = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(waiting.status, 13) << waiting.err;
    ovtest::WriteFile(go, "");
    EXPECT_EQ(ovtest::WaitFor(script), 7);
    EXPECT_NE(model.ReadRc().find("Contrast=5"), std::string::npos);
    // Then the lock is free, and the next run changes what the command left.
    const RunResult next = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet", "Contrast=5"}));
}

TEST_F(Locking, TheExampleScriptEndsByTheSignalThatEndedItsCommand) {
    // A caller tells a command ended by a signal from one that exited with
    // 128 + n by its wait status alone: the script must end as its command
    // did, releasing the lock and removing nothing.
    const std::string rc = model.RcPath();
    const std::string started = model.Scratch() / "started";
    for (const int nSignal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(nSignal);
        ::unlink(started.c_str());
        const pid_t script =
            ovtest::Spawn({"bash", LockedEdit(), rc, "sh", "-c", "touch '" + started + "'; exec sleep 120"}, true);
        ASSERT_TRUE(Eventually([&] { return ovtest::Exists(started); }));
        ASSERT_EQ(::kill(script, nSignal), 0);
        int wstatus = 0;
        ASSERT_EQ(::waitpid(script, &wstatus, 0), script);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == nSignal) << wstatus;
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        // The lock is free for the next run.
        const RunResult next = model.Run({"-md", "Inkjet"});
        EXPECT_EQ(next.status, 0) << next.err;
        model.WriteRc(DefaultRc(model.Name()));
    }
    // A command that exits with such a status ends the script with it.
    const RunResult exited = ovtest::Run("bash", {LockedEdit(), rc, "sh", "-c", "exit 143"});
    EXPECT_EQ(exited.status, 143);
}

// The example script on a pseudo-terminal, as a person runs it from a
// shell: a session whose leader (the shell) has made the script's own
// process group the terminal's foreground group. (A group without such a
// parent, orphaned, would never be stopped by the terminal.)
class OnATerminal {
public:
    explicit OnATerminal(const std::vector<std::string>& words) {
        int slave = -1;
        EXPECT_EQ(::openpty(&m_master, &slave, nullptr, nullptr, nullptr), 0);
        int pidPipe[2];
        EXPECT_EQ(::pipe(pidPipe), 0);
        std::vector<std::string> copy = words;
        std::vector<char*> argv;
        for (std::string& word : copy) argv.push_back(word.data());
        argv.push_back(nullptr);
        m_shell = ::fork();
        if (m_shell == 0) {
            if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) _exit(98);
            const pid_t job = ::fork();
            if (job == 0) {
                (void)::setpgid(0, 0);
                (void)::signal(SIGTTOU, SIG_IGN);  // to take the terminal from the shell
                (void)::tcsetpgrp(slave, ::getpid());
                (void)::signal(SIGTTOU, SIG_DFL);
                for (int fd = 0; fd < 3; ++fd) ::dup2(slave, fd);
                ::close(slave);
                ::execvp(argv[0], argv.data());
                _exit(127);
            }
            (void)!::write(pidPipe[1], &job, sizeof job);
            _exit(ovtest::WaitFor(job));
        }
        ::close(slave);
        ::close(pidPipe[1]);
        EXPECT_EQ(::read(pidPipe[0], &m_pid, sizeof m_pid), ssize_t(sizeof m_pid));
        ::close(pidPipe[0]);
    }
    ~OnATerminal() {
        if (m_status < 0) {
            ::kill(-m_pid, SIGKILL);
            (void)ovtest::WaitFor(m_shell);
        }
        ::close(m_master);
    }
    OnATerminal(const OnATerminal&) = delete;
    OnATerminal& operator=(const OnATerminal&) = delete;

    pid_t Pid() const { return m_pid; }
    // Types text as a person would, control characters included.
    void Type(const std::string& text) const {
        EXPECT_EQ(::write(m_master, text.data(), text.size()), ssize_t(text.size()));
    }
    // The script's exit status once it has ended; -1 when it has not within
    // a minute.
    int Ended() {
        int wstatus = 0;
        if (Eventually([&] { return ::waitpid(m_shell, &wstatus, WNOHANG) == m_shell; })) {
            m_status = WEXITSTATUS(wstatus);  // the shell's: what the script's wait gave
        }
        return m_status;
    }

private:
    int m_master = -1;
    pid_t m_shell = -1;
    pid_t m_pid = -1;  // the script's
    int m_status = -1;
};

// The state letter of process pid (R, S, T, ...) and the CPU time it has
// used in clock ticks, from /proc/<pid>/stat; '?' once it is gone.
struct ProcessState {
    char state = '?';
    unsigned long long ticks = 0;
};
ProcessState StateOf(pid_t pid) {
    const std::string stat = ovtest::ReadUnlocked("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    if (end == std::string::npos) return {};
    std::istringstream fields(stat.substr(end + 2));
    ProcessState result;
    std::string skip;
    fields >> result.state;
    for (int field = 4; field <= 13; ++field) fields >> skip;  // ppid .. cmajflt
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    result.ticks = user + system;
    return result;
}

TEST_F(Locking, TheExampleScriptRunsACommandThatReadsTheTerminalInTheForeground) {
    // The command asks for the contrast on the terminal and writes it in
    // place; it says its process id first, so the test can watch it.
    const std::string rc = model.RcPath();
    const std::string pidFile = model.Scratch() / "command.pid";
    const std::string ask = "echo $$ >'" + pidFile +
                            "'; printf 'Contrast? '; IFS= read -r v && "
                            "new=$(sed \"s/^Contrast=.*/Contrast=$v/\" \"$1\") && printf '%s\\n' \"$new\" >\"$1\"";
    struct Ending {
        const char* name;
        std::function<void(const OnATerminal&)> end;
        int status;  // of the script
        const char* contrast;
    };
    const Ending endings[] = {
        {"an answer", [](const OnATerminal& t) { t.Type("5\n"); }, 0, "5"},
        // Ctrl-C on the terminal ends the command, and with it the script.
        {"Ctrl-C", [](const OnATerminal& t) { t.Type("\x03"); }, 128 + SIGINT, "0"},
        // A signal to the script alone reaches the command.
        {"SIGTERM to the script", [](const OnATerminal& t) { ::kill(t.Pid(), SIGTERM); }, 128 + SIGTERM, "0"},
        {"SIGHUP to the script", [](const OnATerminal& t) { ::kill(t.Pid(), SIGHUP); }, 128 + SIGHUP, "0"},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        model.WriteRc(DefaultRc(model.Name()));
        ::unlink(pidFile.c_str());
        OnATerminal terminal({"bash", LockedEdit(), rc, "sh", "-c", ask, "sh"});
        pid_t command = 0;
        // The command waits in its read: asleep, not stopped by the terminal.
        ASSERT_TRUE(Eventually([&] {
            command = static_cast<pid_t>(std::atoll(ovtest::ReadUnlocked(pidFile).c_str()));
            return command > 0 && StateOf(command).state == 'S' && StateOf(terminal.Pid()).state == 'S';
        })) << "the command is "
            << StateOf(command).state << ", the script " << StateOf(terminal.Pid()).state;
        // The script waits without using the processor.
        const unsigned long long before = StateOf(terminal.Pid()).ticks;
        ::usleep(300 * 1000);
        EXPECT_EQ(StateOf(terminal.Pid()).ticks, before);
        // It holds the lock meanwhile: an update gives up.
        EXPECT_EQ(model.Run({"-md", "Inkjet"}).status, 13);

        // Ctrl-Z stops both, and a shell's fg continues both.
        terminal.Type("\x1a");
        EXPECT_TRUE(Eventually([&] { return StateOf(command).state == 'T' && StateOf(terminal.Pid()).state == 'T'; }));
        ASSERT_EQ(::kill(-terminal.Pid(), SIGCONT), 0);
        EXPECT_TRUE(Eventually([&] { return StateOf(command).state == 'S' && StateOf(terminal.Pid()).state == 'S'; }));

        ending.end(terminal);
        EXPECT_EQ(terminal.Ended(), ending.status);
        EXPECT_EQ(StateOf(command).state, '?');  // the command ended too
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {std::string("Contrast=") + ending.contrast}));
        // The lock is free again for the next run.
        const RunResult next = model.Run({"-md", "Inkjet"});
        EXPECT_EQ(next.status, 0) << next.err;
    }
}

TEST_F(Locking, ALoopAroundTheExampleScriptStopsAtCtrlC) {
    // As a loop around sleep stops: the shell sees its command end by SIGINT.
    const std::string rc = model.RcPath();
    const std::string turn = model.Scratch() / "turn";
    const std::string loop = "for t in 1 2; do bash '" + LockedEdit() + "' '" + rc +
                             "' sh -c 'touch \"$0\"; exec sleep 120' '" + turn + "'$t; done";
    OnATerminal terminal({"bash", "-c", loop});
    ASSERT_TRUE(Eventually([&] { return ovtest::Exists(turn + "1"); }));
    terminal.Type("\x03");
    EXPECT_EQ(terminal.Ended(), 128 + SIGINT);
    EXPECT_FALSE(ovtest::Exists(turn + "2"));
    const RunResult next = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(next.status, 0) << next.err;
}

}  // namespace
