// A file system whose time stamps have whole-second resolution: ext4 made
// with 128-byte inodes, on a loop device. An edit in place that keeps the
// size, made in the second the file was read, leaves size and times as
// they were; the save must still see it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Eventually;
using ovtest::RunResult;
using ovtest::ScratchModel;

bool SameTimes(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Waits for the start of the next second of the real-time clock.
void AtTheStartOfASecond() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec rest{0, 1'000'000'000L - now.tv_nsec};
    ::nanosleep(&rest, nullptr);
}

class CoarseTimes : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
        if (ovtest::Run("strace", {"-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
        const std::string image = model.Scratch() / "ext4.img";
        ASSERT_EQ(ovtest::Run("truncate", {"-s", "16M", image}).status, 0);
        const RunResult made = ovtest::Run("mkfs.ext4", {"-q", "-F", "-I", "128", image});
        if (made.status != 0) GTEST_SKIP() << "mkfs.ext4 cannot make the image: " << made.err;
        ASSERT_EQ(::mkdir(mountPoint.c_str(), 0755), 0);
        const RunResult mounted = ovtest::Run("mount", {"-o", "loop", image, mountPoint});
        if (mounted.status != 0) GTEST_SKIP() << "a loop device cannot be made here: " << mounted.err;
        bMounted = true;
    }
    void TearDown() override {
        if (bMounted) {
            EXPECT_EQ(::umount2(mountPoint.c_str(), MNT_DETACH), 0);
        }
    }

    ScratchModel model;
    const std::string mountPoint = model.Scratch() / "mnt";
    bool bMounted = false;
};

TEST_F(CoarseTimes, ASameSizeEditWhileTheSaveWaitsInItsSyncStands) {
    model.WriteFunc(ovtest::PermitAllFunc());
    const std::string rc = mountPoint + "/rc";
    const std::string log = model.Scratch() / "trace.log";
    // A loaded machine may let the second pass before the edit: then the
    // times show it anyway, and the attempt proves nothing. Try until one
    // edit fell in the second of the read.
    int nSameSecond = 0;
    for (int attempt = 0; attempt < 10 && nSameSecond == 0; ++attempt) {
        AtTheStartOfASecond();
        ovtest::WriteFile(rc, DefaultRc(model.Name(), {"Brightness=12"}));
        struct stat read {};
        ASSERT_EQ(::stat(rc.c_str(), &read), 0);
        ASSERT_EQ(read.st_mtim.tv_nsec, 0) << "the file system keeps times finer than a second";
        ::unlink(log.c_str());
        const pid_t tracer =
            ovtest::Spawn({"strace", "-qq", "-o", log, "-e", "trace=fsync", "-e", "inject=fsync:signal=SIGSTOP:when=1",
                           model.Program(), "-rcfile", rc, "-md", "Glossy"},
                          true);
        ASSERT_TRUE(Eventually([&] { return ovtest::StoppedBySigstop(log); }));
        // The save has read the file and waits in the sync of its new one:
        // another program overwrites the number's digits where they stand.
        const int fd = ::open(rc.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const std::string text = ovtest::ReadFile(rc);
        const auto at = static_cast<off_t>(text.find("Brightness=12") + 11);
        ASSERT_EQ(::pwrite(fd, "34", 2, at), 2);
        ::close(fd);
        struct stat edited {};
        ASSERT_EQ(::stat(rc.c_str(), &edited), 0);
        if (SameTimes(read, edited)) ++nSameSecond;

        const pid_t tracee = ovtest::TraceeOf(tracer);
        ASSERT_NE(tracee, 0);
        ASSERT_EQ(::kill(tracee, SIGCONT), 0);
        EXPECT_EQ(ovtest::WaitFor(tracer), 0);
        // The save saw the edit and started over on it: both changes stand.
        EXPECT_EQ(ovtest::ReadFile(rc), DefaultRc(model.Name(), {"Media=Glossy", "Brightness=34"}));
    }
    if (nSameSecond == 0) GTEST_SKIP() << "no edit fell in the second of its read on this loaded machine";
}

}  // namespace
