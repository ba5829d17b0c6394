// Runs that end early: on a signal in the middle of the save, out of
// memory, with nowhere to write the report. Each leaves the old settings
// or the new ones and nothing beside them, says what happened with its own
// status, and the next ordinary run carries on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/run.h"

namespace {

using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;

bool StraceWorks() { return ovtest::Run("strace", {"-o", "/dev/null", "true"}).status == 0; }

class Interrupted : public ::testing::Test {
protected:
    void SetUp() override {
        model.WriteFunc(ovtest::PermitAllFunc());
        model.WriteRc(oldBytes);
    }
    // The next ordinary run starts from complete settings and leaves
    // nothing beside them.
    void ExpectNextRunCarriesOn() {
        const RunResult next = model.Run({"-cont", "3"});
        EXPECT_EQ(next.status, 0) << next.err;
        const std::string text = model.ReadRc();
        EXPECT_TRUE(text == DefaultRc(model.Name(), {"Brightness=7", "Contrast=3"}) ||
                    text == DefaultRc(model.Name(), {"Media=Glossy", "Brightness=7", "Contrast=3"}))
            << text;
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    }

    ScratchModel model;
    const std::string oldBytes = DefaultRc(model.Name(), {"Brightness=7"});
    const std::string newBytes = DefaultRc(model.Name(), {"Media=Glossy", "Brightness=7"});
};

TEST_F(Interrupted, ASignalDuringTheSaveRemovesItsScratchFile) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime makes system calls of its own";
#endif
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    struct Point {
        std::string call;  // as strace names it, with its occurrence
        bool bRenamed;     // the new settings stand by then
    };
    // The sync of the new file, the rename, the sync of the directory.
    const std::vector<Point> points = {{"fsync:when=1", false}, {"rename:when=1", true}, {"fsync:when=2", true}};
    for (const int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        for (const Point& point : points) {
            SCOPED_TRACE(std::string(strsignal(nSignal)) + " at " + point.call);
            model.WriteRc(oldBytes);
            const RunResult r = model.Run(
                {"-md", "Glossy"}, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e",
                                               "inject=" + point.call.substr(0, point.call.find(':')) + ":signal=" +
                                                   std::to_string(nSignal) + point.call.substr(point.call.find(':'))}});
            // Ended by the signal as usual, however far the save had come.
            EXPECT_EQ(r.status, 128 + nSignal) << r.err;
            EXPECT_EQ(model.ReadRc(), point.bRenamed ? newBytes : oldBytes);
            EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
            ExpectNextRunCarriesOn();
        }
    }
}

TEST_F(Interrupted, EveryOtherEndingSignalAtTheSyncRemovesTheScratchFileToo) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime makes system calls of its own";
#endif
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // Each signal whose default action ends a process, delivered at the
    // sync of the new file, before the rename: the old settings stay and
    // nothing stands beside them.
    const std::vector<int> signals = {SIGPIPE,   SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,  SIGXFSZ,
                                      SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGRTMIN, SIGRTMAX};
    for (const int nSignal : signals) {
        SCOPED_TRACE(strsignal(nSignal));
        model.WriteRc(oldBytes);
        const RunResult r =
            model.Run({"-md", "Glossy"}, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e",
                                                     "inject=fsync:signal=" + std::to_string(nSignal) + ":when=1"}});
        EXPECT_EQ(r.status, 128 + nSignal) << r.err;
        EXPECT_EQ(model.ReadRc(), oldBytes);
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        ExpectNextRunCarriesOn();
    }
}

TEST_F(Interrupted, AFileSizeLimitEndsTheSaveWithoutALeftover) {
    // No byte may be written: the first write of the new file raises
    // SIGXFSZ, whose default action ends the run.
    const RunResult r = model.Run({"-md", "Glossy"}, {.inChild = [] {
                                      const rlimit none{0, 0};
                                      if (::setrlimit(RLIMIT_FSIZE, &none) != 0) _exit(99);
                                  }});
    EXPECT_EQ(r.status, 128 + SIGXFSZ) << r.err;
    EXPECT_EQ(model.ReadRc(), oldBytes);
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    ExpectNextRunCarriesOn();
}

TEST_F(Interrupted, AnIgnoredSignalStaysIgnored) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime makes system calls of its own";
#endif
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // Under nohup a hang-up must not end the save.
    const RunResult r =
        model.Run({"-md", "Glossy"},
                  {.prefix = {"nohup", "strace", "-qq", "-o", "/dev/null", "-e", "inject=fsync:signal=SIGHUP:when=1"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), newBytes);
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    // So do the others the caller ignores.
    for (const int nSignal : {SIGPIPE, SIGUSR1, SIGXFSZ}) {
        SCOPED_TRACE(strsignal(nSignal));
        model.WriteRc(oldBytes);
        const RunResult ignored =
            model.Run({"-md", "Glossy"}, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e",
                                                     "inject=fsync:signal=" + std::to_string(nSignal) + ":when=1"},
                                          .inChild = [nSignal] { (void)::signal(nSignal, SIG_IGN); }});
        EXPECT_EQ(ignored.status, 0) << ignored.err;
        EXPECT_EQ(model.ReadRc(), newBytes);
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    }
}

// Each ending signal costs the save one call: the handler is set and the
// action it replaced comes back with it. Only a signal the caller ignores
// takes a second call, which gives it SIG_IGN again; none is asked first.
TEST_F(Interrupted, EachEndingSignalIsSetInOneCallAndAnIgnoredOneGetsItsActionBack) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime sets signal actions of its own";
#endif
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    std::vector<int> ending = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2,
                               SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};
    for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; ++nSignal) ending.push_back(nSignal);
    const std::vector<int> ignored = {SIGHUP, SIGPIPE, SIGUSR2, SIGRTMIN + 1};
    const std::string trace = model.Scratch() / "sigactions";
    const RunResult r = model.Run(
        {"-md", "Glossy"},
        {.prefix = {"strace", "-qq", "-X", "raw", "-o", trace, "-e", "trace=rt_sigaction"}, .inChild = [&ignored] {
             for (const int nSignal : ignored) (void)::signal(nSignal, SIG_IGN);
         }});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), newBytes);
    // rt_sigaction(1, {sa_handler=0x1, ...}, NULL, 8) = 0: each call's
    // signal and the handler it sets ("NULL" for a call that only asks).
    std::map<int, std::vector<std::string>> setTo;
    const std::string text = ReadFile(trace);
    for (std::size_t at = 0; (at = text.find("rt_sigaction(", at)) != std::string::npos; ++at) {
        const std::size_t nStart = at + std::string_view("rt_sigaction(").size();
        const int nSignal = std::stoi(text.substr(nStart));
        const std::size_t nAction = text.find(", ", nStart) + 2;
        const std::size_t nEnd = text.find_first_of(",}", text.find_first_of("=L", nAction) + 1);
        const std::string action = text.substr(nAction, nEnd - nAction);
        setTo[nSignal].push_back(action.starts_with("{sa_handler=") ? action.substr(12) : action);
    }
    std::size_t nCalls = 0;
    for (const int nSignal : ending) {
        SCOPED_TRACE(strsignal(nSignal));
        const bool bIgnored = std::find(ignored.begin(), ignored.end(), nSignal) != ignored.end();
        const std::vector<std::string>& calls = setTo[nSignal];
        ASSERT_EQ(calls.size(), bIgnored ? 2U : 1U) << ::testing::PrintToString(calls);
        EXPECT_NE(calls.front(), "NULL");
        EXPECT_NE(calls.front(), "0x1");
        if (bIgnored) {
            EXPECT_EQ(calls.back(), "0x1");
        }
        nCalls += calls.size();
    }
    EXPECT_EQ(setTo.size(), ending.size()) << "a signal that does not end a process was touched";
    EXPECT_EQ(nCalls, ending.size() + ignored.size());
}

TEST_F(Interrupted, OutOfMemoryIsAnErrorThatChangesNothing) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime reserves more address space than the limit";
#endif
    // --report holds the file's text once: a 48 MiB file in 32 MiB of
    // address space cannot be held.
    constexpr long kFileBytes = 48L << 20;
    constexpr long kAddressSpace = 32L << 20;
    std::string big = oldBytes;
    big.resize(kFileBytes, '#');
    big += "\n";
    model.WriteRc(big);
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--dry-run", "--report", "-md", "Glossy"}, {"--report", "-md", "Glossy"}}) {
        SCOPED_TRACE(args.front());
        const RunResult r = model.Run(args, {.addressSpaceLimit = kAddressSpace});
        EXPECT_EQ(r.status, ERR_NO_MEMORY);
        EXPECT_EQ(r.err, "Error: memory allocation failed !!\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
        EXPECT_EQ(model.ReadRc(), big);
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    }
    // With the memory it needs, the same run saves.
    const RunResult r = model.Run({"--report", "-md", "Glossy"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), newBytes);
}

TEST_F(Interrupted, TheReportTakesTheFilesSizeWhateverItsBytes) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime reserves more address space than the limit";
#endif
    // Escaping makes each of these bytes six ("\u0001"): a report built
    // whole would need seven times the file's size.
    constexpr std::size_t kFileBytes = std::size_t{8} << 20;
    constexpr long kAddressSpace = 24L << 20;
    std::string big = oldBytes + "#";
    big.resize(kFileBytes, '\x01');
    big += "\n";
    model.WriteRc(big);
    const RunResult r = model.Run({"--report", "-md", "Glossy"}, {.addressSpaceLimit = kAddressSpace});
    ASSERT_EQ(r.status, 0) << r.err;
    const nlohmann::json report = nlohmann::json::parse(r.out);
    EXPECT_EQ(report["changed"], true);
    const std::string before = report["before"];
    EXPECT_EQ(before, big);
    EXPECT_EQ(report["after"], newBytes);
    EXPECT_EQ(model.ReadRc(), newBytes);
}

TEST_F(Interrupted, EveryMemoryLimitTellsWhetherTheChangeWasSaved) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime reserves more address space than the limit";
#endif
    // From too little memory to start up to enough for the whole report,
    // in steps finer than the report's own buffer: wherever memory runs
    // out, 9 means the file is untouched and anything else that the change
    // stands. Escaped, each byte here is six.
    constexpr std::size_t kFileBytes = std::size_t{2} << 20;
    constexpr long kStep = 16L << 10;
    std::string big = oldBytes + "#";
    big.resize(kFileBytes, '\x01');
    big += "\n";
    bool bRanOut = false;
    bool bSucceeded = false;
    for (long limit = 1L << 20; limit <= (64L << 20) && !bSucceeded; limit += kStep) {
        model.WriteRc(big);
        const RunResult r = model.Run({"--report", "-md", "Glossy"}, {.addressSpaceLimit = limit});
        SCOPED_TRACE(testing::Message() << "limit " << limit << ", status " << r.status << ": " << r.err);
        // Compared whole but not printed: the file is megabytes.
        const std::string text = model.ReadRc();
        // Below what the program needs to start (exec fails, or its stack
        // cannot grow), it never reaches the file.
        if (!bRanOut && (r.status == 127 || r.status > 128)) {
            ASSERT_TRUE(text == big) << "a run that could not start changed the file";
            continue;
        }
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        if (r.status == ERR_NO_MEMORY) {
            bRanOut = true;
            ASSERT_TRUE(text == big) << "the change was saved";
            continue;
        }
        ASSERT_TRUE(text == newBytes) << "the change was not saved";
        if (r.status == 0) {
            bSucceeded = true;
            EXPECT_EQ(nlohmann::json::parse(r.out)["changed"], true);
        } else {
            ASSERT_EQ(r.status, ov::kExitReportLost);
            EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :changed, but the report could not be written !!\n");
        }
    }
    EXPECT_TRUE(bRanOut);
    EXPECT_TRUE(bSucceeded);
}

TEST_F(Interrupted, AReportLostAfterTheSaveIsToldAsSuch) {
    // The change is saved; only its report cannot be written. The caller
    // learns exactly that, and a second run finds nothing to change.
    const auto toFull = [] {
        const int fd = ::open("/dev/full", O_WRONLY);
        if (fd < 0 || ::dup2(fd, 1) < 0) _exit(99);
    };
    const auto closed = [] { ::close(1); };
    const std::string lost = "Error: " + model.RcPath() + " :changed, but the report could not be written !!\n";
    for (const auto& redirect : {std::function<void()>(toFull), std::function<void()>(closed)}) {
        model.WriteRc(oldBytes);
        const RunResult r = model.Run({"--report", "-md", "Glossy"}, {.inChild = redirect});
        EXPECT_EQ(r.status, ov::kExitReportLost);
        EXPECT_EQ(r.err, lost);
        EXPECT_EQ(model.ReadRc(), newBytes);

        // Nothing was saved this time: an output error as any other.
        const RunResult again = model.Run({"--report", "-md", "Glossy"}, {.inChild = redirect});
        EXPECT_EQ(again.status, ERR_OPEN_FILE);
        EXPECT_EQ(again.err, "Error: standard output :cannot open file !!\n");
        const RunResult second = model.Run({"--report", "-md", "Glossy"});
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_EQ(nlohmann::json::parse(second.out)["changed"], false);
    }
    // A person is told what it means.
    model.WriteRc(oldBytes);
    const RunResult hinted = model.Run({"--hints", "--report", "-md", "Glossy"}, {.inChild = toFull});
    EXPECT_EQ(hinted.status, ov::kExitReportLost);
    EXPECT_NE(hinted.err.find("hint: the change was saved"), std::string::npos) << hinted.err;
}

}  // namespace
