// The lock on a settings file, on its own: taken on a free file, given up
// at once when the wait is spent, and a file replaced while the run waited
// is reported for the run to start over.
#include "tool/settings_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "src_header/fdutil.h"
#include "src_header/statuses.h"
#include "tests/support/test_support.h"

namespace {

bool Locked(const ov::Attempt& attempt) { return attempt.Done(); }

ov::UniqueFd LockedBySomeoneElse(const std::string& path) {
    ov::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_TRUE(fd);
    EXPECT_EQ(::flock(fd.Get(), LOCK_EX | LOCK_NB), 0);
    return fd;
}

TEST(SettingsLock, HeldOnAFreeFileAndRefusedWhereThereIsNone) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ovtest::WriteFile(path, "[p]\n");
    ov::WaitBudget budget(0);
    ov::SettingsLock lock;
    ASSERT_TRUE(Locked(lock.Acquire(path, budget)));
    ov::UniqueFd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);  // it is held
    EXPECT_EQ(lock.Snapshot().status.st_ino, ovtest::InodeOf(path));

    ov::SettingsLock missing;
    const ov::Attempt refused = missing.Acquire(dir / "missing", budget);
    EXPECT_EQ(refused.Why().step, ov::Step::kOpen);
    EXPECT_EQ(refused.Why().nErrno, ENOENT);
    EXPECT_EQ(refused.Why().subject, dir / "missing");
}

TEST(SettingsLock, GivesUpWhenTheWaitIsSpent) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ovtest::WriteFile(path, "[p]\n");
    const ov::UniqueFd held = LockedBySomeoneElse(path);
    ov::WaitBudget none(0);
    ov::SettingsLock lock;
    const ov::Attempt busy = lock.Acquire(path, none);
    EXPECT_EQ(busy.Why().nCode, ov::kExitSettingsBusy);
    EXPECT_EQ(busy.Why().step, ov::Step::kBusy);
}

// While the run waits, another program replaces the file and the holder
// lets go: the run holds the lock of a file the path no longer names.
TEST(SettingsLock, AFileReplacedWhileTheRunWaitedIsToStartOver) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ovtest::WriteFile(path, "[p]\n");
    ov::UniqueFd held = LockedBySomeoneElse(path);
    // Told once the run has waited a second: the order is the run's own.
    ov::WaitBudget budget(60'000, [&] {
        ovtest::WriteFile(dir / "new", "[p]\n");
        ASSERT_EQ(std::rename((dir / "new").c_str(), path.c_str()), 0);
        held.Reset();
    });
    ov::SettingsLock lock;
    EXPECT_TRUE(lock.Acquire(path, budget).StartsOver());
    ov::SettingsLock again;
    EXPECT_TRUE(Locked(again.Acquire(path, budget)));
}

}  // namespace
