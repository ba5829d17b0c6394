// Simultaneous runs on one settings file: nobody's change is lost, the file
// is never seen half-written, and a run that cannot get its turn gives up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Exists;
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

class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& dir) : m_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(::flock(m_fd, LOCK_EX), 0);
    }
    ~DirectoryLock() { ::close(m_fd); }
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

private:
    int m_fd;
};

TEST(Concurrency, ManyWritersLoseNothing) {
    constexpr int kProcesses = 16;
    constexpr int kRuns = 50;
    ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));

    // Each process owns one selection option with at least two choices and
    // sets it to its choices in turn; its last value is its second choice.
    struct Owner {
        std::string option, key, first, second;
    };
    std::vector<Owner> owners;
    for (int i = 0; i < RC_PARAM_COUNT && static_cast<int>(owners.size()) < kProcesses; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        if (p.nCount >= 2) owners.push_back({p.pszOption, p.pszName, p.ppszValue[0], p.ppszValue[1]});
    }
    ASSERT_EQ(owners.size(), static_cast<size_t>(kProcesses));

    std::vector<pid_t> children;
    for (const Owner& owner : owners) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int failures = 0;
            for (int run = 0; run < kRuns; ++run) {
                const std::string& value = run % 2 == 0 ? owner.first : owner.second;
                const RunResult r = model.Run({owner.option, value});
                if (r.status != 0 || !r.err.empty()) ++failures;
            }
            _exit(failures > 0 ? 1 : 0);
        }
        children.push_back(pid);
    }

    // Meanwhile, a reader that takes its turn the same way sees only whole
    // files and never a backup.
    int looks = 0, bad = 0;
    for (bool running = true; running;) {
        {
            DirectoryLock lock(model.Dir());
            ++looks;
            if (!Exists(model.RcPath()) || Exists(model.RcPath() + ".old") ||
                !IsNormalised(ReadFile(model.RcPath()), model.Name()))
                ++bad;
        }
        running = false;
        for (pid_t pid : children) running = running || ::waitpid(pid, nullptr, WNOHANG) == 0;
        ::usleep(1000);
    }
    EXPECT_EQ(bad, 0) << "of " << looks << " looks";

    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> last;
    for (const Owner& owner : owners) last.push_back(owner.key + "=" + owner.second);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), last));
    EXPECT_FALSE(Exists(model.RcPath() + ".old"));
}

TEST(Concurrency, RunThatCannotGetItsTurnGivesUpAndChangesNothing) {
    ScratchModel model;
    model.WriteFunc("[SelectionItem]\nMedia={Inkjet}\n");
    model.WriteRc(DefaultRc(model.Name()));
    DirectoryLock lock(model.Dir());
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-md", "Inkjet"}, {}}) {
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = model.Run(args);
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(r.status, ERR_SETTINGS_BUSY);
        EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :settings file is locked by another run !!\n");
        EXPECT_EQ(r.out, "");
        // The test build waits 1.5 seconds.
        EXPECT_GE(waited, std::chrono::milliseconds(1400));
        EXPECT_LT(waited, std::chrono::seconds(5));
    }
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    EXPECT_FALSE(Exists(model.RcPath() + ".old"));
}

TEST(Concurrency, RunWaitsForItsTurn) {
    ScratchModel model;
    model.WriteFunc("[SelectionItem]\nMedia={Inkjet}\n");
    model.WriteRc(DefaultRc(model.Name()));
    // Another process holds the lock for 0.3 seconds.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        DirectoryLock lock(model.Dir());
        (void)!::write(ready[1], "x", 1);
        ::usleep(300000);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

}  // namespace
