// The one-step replacement on its own: a new file takes the caller's mode,
// one the path no longer names is never renamed over, an uncommitted one
// leaves nothing behind, and the steps come in order.
#include "src_header/replacement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "src_header/fdutil.h"
#include "tests/support/test_support.h"

namespace {

TEST(FileReplacement, MakesANewFileWithTheCallersMode) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ov::FileReplacement replacement(path);
    ASSERT_FALSE(replacement.Create());
    ASSERT_FALSE(replacement.Write("new\n", 0640));
    EXPECT_TRUE(replacement.Commit().Done());
    EXPECT_EQ(ovtest::ReadFile(path), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(ovtest::ListDir(dir.Path()), std::vector<std::string>{"rc"});
}

// The file it was made from was replaced by another program: nothing is
// renamed, and the other program's file stands.
TEST(FileReplacement, NeverRenamesOverAFileItWasNotMadeFrom) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ovtest::WriteFile(path, "read\n");
    const ov::UniqueFd fd = ov::OpenRegularFd(path.c_str());
    ASSERT_TRUE(fd);
    ov::FileSnapshot read;
    ASSERT_TRUE(ov::TakeSnapshot(fd.Get(), &read));
    ovtest::WriteFile(dir / "other", "theirs\n");
    ASSERT_EQ(::rename((dir / "other").c_str(), path.c_str()), 0);
    ov::FileReplacement replacement(path, &read);
    ASSERT_FALSE(replacement.Create());
    ASSERT_FALSE(replacement.Write("mine\n", 0666));
    EXPECT_TRUE(replacement.Commit().StartsOver());
    replacement.Rollback();
    EXPECT_EQ(ovtest::ReadFile(path), "theirs\n");
    EXPECT_EQ(ovtest::ListDir(dir.Path()), std::vector<std::string>{"rc"});
}

TEST(FileReplacement, OneNotCommittedLeavesTheFileAndNoScratchFile) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    ovtest::WriteFile(path, "old\n");
    {
        ov::FileReplacement replacement(path);
        ASSERT_FALSE(replacement.Create());
        ASSERT_FALSE(replacement.Write("new\n", 0666));
    }
    EXPECT_EQ(ovtest::ReadFile(path), "old\n");
    EXPECT_EQ(ovtest::ListDir(dir.Path()), std::vector<std::string>{"rc"});
}

TEST(FileReplacementDeathTest, StepsOutOfOrderStopTheProgram) {
    ovtest::ScopedTempDir dir;
    const std::string path = dir / "rc";
    EXPECT_DEATH(
        {
            ov::FileReplacement replacement(path);
            (void)replacement.Write("x", 0666);
        },
        "m_state == State::kCreated");
    EXPECT_DEATH(
        {
            ov::FileReplacement replacement(path);
            (void)replacement.Create();
            (void)replacement.Commit();
        },
        "m_state == State::kWritten");
    EXPECT_DEATH(
        {
            ov::FileReplacement replacement(path);
            (void)replacement.Create();
            replacement.Rollback();
            (void)replacement.Create();
        },
        "m_state == State::kNew");
    // In order, it replaces the file; the files the dead replacements left
    // go once they are old.
    ovtest::MakeOldIn(dir.Path());
    ov::FileReplacement replacement(path);
    ASSERT_TRUE(!replacement.Create() && !replacement.Write("x\n", 0666));
    ASSERT_TRUE(replacement.Commit().Done());
    EXPECT_EQ(ovtest::ReadFile(path), "x\n");
    EXPECT_EQ(ovtest::ListDir(dir.Path()), std::vector<std::string>{"rc"});
}

}  // namespace
