// The descriptor helpers the save relies on to tell a changed file.
#include "src_header/fdutil.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

// A file holding text in a scratch directory, open for reading and writing.
class OpenFile {
public:
    explicit OpenFile(const std::string& text) {
        ovtest::WriteFile(m_dir / "rc", text);
        m_fd = ov::UniqueFd(::open((m_dir / "rc").c_str(), O_RDWR | O_CLOEXEC));
        EXPECT_TRUE(m_fd);
    }
    int Get() const { return m_fd.Get(); }

private:
    ovtest::ScopedTempDir m_dir;
    ov::UniqueFd m_fd;
};

TEST(StatBeforeReading, AChangeRightAfterItIsAlwaysSeen) {
    // A file written just before its status is taken and again, with the
    // same size, right after: on a clock that moves in ticks both writes
    // can fall in one tick, and the times alone would not tell them apart.
    const OpenFile fd("Brightness=0\n");
    for (int i = 0; i < 200; ++i) {
        const char before[] = {static_cast<char>('0' + i % 10)};
        const char after[] = {static_cast<char>('0' + (i + 1) % 10)};
        ASSERT_EQ(::pwrite(fd.Get(), before, 1, 11), 1);
        struct stat read {};
        ASSERT_TRUE(ov::StatBeforeReading(fd.Get(), &read));
        ASSERT_EQ(::pwrite(fd.Get(), after, 1, 11), 1);
        struct stat now {};
        ASSERT_EQ(::fstat(fd.Get(), &now), 0);
        EXPECT_FALSE(ov::UnchangedSince(read, now)) << "write " << i << " went unseen";
        EXPECT_EQ(now.st_size, read.st_size);
    }
}

TEST(UnchangedSince, TellsEveryKindOfChange) {
    const OpenFile fd("Media=Plain\n");
    struct stat read {};
    ASSERT_TRUE(ov::StatBeforeReading(fd.Get(), &read));
    struct stat now {};
    ASSERT_EQ(::fstat(fd.Get(), &now), 0);
    EXPECT_TRUE(ov::UnchangedSince(read, now));

    struct stat changed = now;
    changed.st_ino += 1;
    EXPECT_FALSE(ov::UnchangedSince(read, changed));
    changed = now;
    changed.st_size += 1;
    EXPECT_FALSE(ov::UnchangedSince(read, changed));
    changed = now;
    changed.st_mtim.tv_nsec ^= 1;
    EXPECT_FALSE(ov::UnchangedSince(read, changed));
    changed = now;
    changed.st_ctim.tv_nsec ^= 1;
    EXPECT_FALSE(ov::UnchangedSince(read, changed));
}

}  // namespace
