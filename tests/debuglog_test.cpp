// The debug log writer, in child processes: its stream is process-wide.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "trace/debuglog_internal.h"
#include "trace/debugtrace.h"

namespace {

// Checks that log messages are appended and flushed, and that a log which cannot be opened or
// written ends the process with status 1 and a message on standard output. ASSERT_EXIT runs its
// statement in a child but matches only standard error, so tests that compare standard output
// start the OV_DEBUGLOG_CHILD program instead. The refusal tests also read back the files that
// must stay untouched.
TEST(DebugLog, AppendsEachMessageFlushedInOrderAcrossProcesses) {
    ovtest::ScopedTempDir dir;
    const std::string log = dir / "log.txt";
    for (int run = 0; run < 2; ++run) {
        // The return value is the number of characters written: "first 0\n" is 8. Exit codes 2 and
        // 3 tell a wrong count from a missing flush.
        ASSERT_EXIT(
            {
                if (ov::DebugLogAt(log.c_str(), "first %d\n", run) != 8) _exit(2);
                // Flushed before the call returns: visible without closing.
                if (ovtest::ReadFile(log).find("first " + std::to_string(run)) == std::string::npos) _exit(3);
                ov::DebugLogAt("/elsewhere/ignored", "second %s", "x");
                _exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    // The second path has no effect once the process has its stream open. "second x" has no
    // newline, so the next process's "first 1" follows it directly.
    EXPECT_EQ(ovtest::ReadFile(log), "first 0\nsecond xfirst 1\nsecond x");
    EXPECT_EQ(ovtest::ModeOf(log) & 0600, 0600u);
}

TEST(DebugLog, OpenFailureEndsTheProcessWithAMessage) {
    ovtest::ScopedTempDir dir;
    const std::string target = dir / "target";
    ovtest::WriteFile(target, "keep\n");
    const std::string link = dir / "link";
    std::filesystem::create_symlink(target, link);
    // A missing parent directory, a symbolic link to a writable file, and a directory.
    const std::string cases[] = {dir / "missing/log", link, dir.Path()};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        ASSERT_EXIT(ov::DebugLogAt(path.c_str(), "x"), ::testing::ExitedWithCode(1), "");
        // The message goes to standard output.
        const ovtest::RunResult r = ovtest::Run(OV_DEBUGLOG_CHILD, {path, "message"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n!!! log file open error.!!! [" + path + "]\n");
        EXPECT_EQ(r.err, "");
    }
    // Shows that the link was refused, not followed.
    EXPECT_EQ(ovtest::ReadFile(target), "keep\n");
}

TEST(DebugLog, RefusesALogThatIsNotItsOwn) {
    // The log's directory is writable by every user: a file planted there
    // by someone else, or a second name of another file, is not written.
    ovtest::ScopedTempDir dir;
    const std::string planted = dir / "planted";
    ovtest::WriteFile(planted, "theirs\n");
    const std::string elsewhere = dir / "elsewhere";
    ovtest::WriteFile(elsewhere, "keep\n");
    const std::string linked = dir / "linked";
    // The hard link has the caller as owner, so only its link count of 2 sets it apart.
    ASSERT_EQ(::link(elsewhere.c_str(), linked.c_str()), 0);
    std::vector<std::string> cases = {linked};
    // Giving a file to another user needs root; otherwise this case is left out.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
        cases.push_back(planted);
    }
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        const ovtest::RunResult r = ovtest::Run(OV_DEBUGLOG_CHILD, {path, "secret"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n!!! log file open error.!!! [" + path + "]\n");
    }
    EXPECT_EQ(ovtest::ReadFile(planted), "theirs\n");
    EXPECT_EQ(ovtest::ReadFile(elsewhere), "keep\n");
    // The caller's own file with one name is appended to.
    const std::string own = dir / "own";
    ovtest::WriteFile(own, "mine\n");
    EXPECT_EQ(ovtest::Run(OV_DEBUGLOG_CHILD, {own, "more"}).status, 0);
    EXPECT_EQ(ovtest::ReadFile(own), "mine\nmore");
}

TEST(DebugLog, WriteFailureEndsTheProcessWithAMessage) {
    ovtest::ScopedTempDir dir;
    const std::string log = dir / "log";
    // With a limit of 0 an empty file can still be created, so the failure comes at the write, not
    // the open.
    const ovtest::RunResult r = ovtest::Run(OV_DEBUGLOG_CHILD, {log, "message"}, {.fileSizeLimit = 0});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n!!! log file write error.!!! [" + log + "]\n");
}

TEST(DebugLog, PublicWriterUsesTheFixedPath) { EXPECT_STREQ(ov::kDebugLogPath, "/tmp/ovinkjet_lprng_debuglog.txt"); }

TEST(DebugTrace, DiscardsItsMessage) {
    const std::string err = ovtest::CaptureStderr([] { EXPECT_EQ(DebugTrace("x %d %s\n", 1, "y"), 0); });
    EXPECT_EQ(err, "");
}

}  // namespace
