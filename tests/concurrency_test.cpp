// Simultaneous runs on one settings file: nobody's change is lost, a reader
// never finds the file missing or half-written, a run that cannot get its
// turn gives up, and nobody outside can hold a run up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;

// Whether text is a settings file as the tool writes it: its header, then
// the 28 lines in order.
bool IsNormalised(const std::string& text, const std::string& printer) {
    const std::string defaults = DefaultRc(printer);
    std::size_t a = 0, b = 0;
    for (;;) {
        const std::size_t endA = text.find('\n', a), endB = defaults.find('\n', b);
        if (endA == std::string::npos || endB == std::string::npos) return endA == endB && a == text.size();
        const std::string lineA = text.substr(a, endA - a), lineB = defaults.substr(b, endB - b);
        if (lineA.substr(0, lineA.find('=')) != lineB.substr(0, lineB.find('='))) return false;
        a = endA + 1;
        b = endB + 1;
    }
}

// flock(2) on path, held while the object lives, as a cooperating run
// holds it on the settings file.
class FileLock {
public:
    explicit FileLock(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY)) {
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

// Starts one process per owner that runs its updates; returns their pids.
std::vector<pid_t> StartWriters(const ScratchModel& model, const std::vector<Owner>& owners, int runs,
                                const std::function<void()>& inChild = nullptr) {
    std::vector<pid_t> children;
    for (const Owner& owner : owners) {
        const pid_t pid = ::fork();
        EXPECT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int run = 0; run < runs; ++run) {
                const std::string& value = run % 2 == 0 ? owner.first : owner.second;
                const RunResult r = model.Run({owner.option, value}, {.inChild = inChild});
                if (r.status != 0 || !r.err.empty()) ++failures;
            }
            _exit(failures > 0 ? 1 : 0);
        }
        children.push_back(pid);
    }
    return children;
}

void ExpectAllSucceeded(const std::vector<pid_t>& children) {
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));
    const std::vector<Owner> owners = Owners(kProcesses);
    ASSERT_EQ(owners.size(), static_cast<size_t>(kProcesses));
    const std::vector<pid_t> children = StartWriters(model, owners, kRuns);

    // Meanwhile a reader that takes no lock, as the driver's other programs
    // do, finds the path naming whole settings every time.
    int looks = 0, bad = 0;
    for (bool running = true; running;) {
        ++looks;
        const int fd = ::open(model.RcPath().c_str(), O_RDONLY);
        std::string text;
        if (fd >= 0) {
            char buf[4096];
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
            ::close(fd);
        }
        if (fd < 0 || !IsNormalised(text, model.Name())) ++bad;
        running = false;
        for (pid_t pid : children) running = running || ::waitpid(pid, nullptr, WNOHANG) == 0;
    }
    EXPECT_EQ(bad, 0) << "of " << looks << " looks";
    EXPECT_GT(looks, 100);

    ExpectAllSucceeded(children);
    EXPECT_EQ(model.ReadRc(), LastValues(model, owners));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST(Concurrency, UnprivilegedWritersInADirectoryTheyCannotList) {
    constexpr int kProcesses = 8;
    constexpr int kRuns = 24;  // even: each ends on its second choice
    ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));
    ::chmod(model.RcPath().c_str(), 0666);
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    ASSERT_EQ(::chmod(model.Dir().c_str(), 0733), 0);
    const std::vector<Owner> owners = Owners(kProcesses);
    ExpectAllSucceeded(StartWriters(model, owners, kRuns, ovtest::BecomeNobody));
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
    EXPECT_EQ(r.status, ERR_SETTINGS_BUSY);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :settings file is locked by another run !!\n");
    EXPECT_EQ(r.out, "");
    // The test build waits 1.5 seconds.
    EXPECT_GE(waited, std::chrono::milliseconds(1400));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});

    // Reading runs take no lock and do not wait.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-md"}}) {
        const auto [read, took] = TimedRun(args);
        EXPECT_LT(took, std::chrono::milliseconds(1000));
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
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-md", "Inkjet"}}) {
        const auto [r, took] = TimedRun(args);
        EXPECT_LT(took, std::chrono::milliseconds(1000));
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
    const auto [r, took] = TimedRun({"-md", "Inkjet"});
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(Locking, RunWaitsForItsTurn) {
    // Another process holds the lock for 0.3 seconds.
    const std::string rc = model.RcPath();
    Holder holder([&](const std::function<void()>& ready) {
        FileLock lock(rc);
        ready();
        ::usleep(300000);
    });
    const auto [r, took] = TimedRun({"-md", "Inkjet"});
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

}  // namespace
