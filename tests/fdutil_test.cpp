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

TEST(FileSnapshot, ASameSizeEditIsSeenWhateverTheTimesSay) {
    // A file system that stamps times in whole seconds leaves size and
    // times as they were after a same-size edit in place: given the very
    // status of the snapshot, the bytes alone must tell. Pieces beyond the
    // first count as the first does.
    std::string text = "[p]\nBrightness=0\n";
    text += std::string(40000, '#') + "\n";
    const OpenFile fd(text);
    ov::FileSnapshot snapshot;
    ASSERT_TRUE(ov::TakeSnapshot(fd.Get(), &snapshot));
    EXPECT_EQ(ov::CompareWithSnapshot(snapshot, snapshot.status), ov::Comparison::kSame);
    for (const off_t at : {off_t{14}, off_t{30000}, static_cast<off_t>(text.size() - 2)}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(::pwrite(fd.Get(), "5", 1, at), 1);
        EXPECT_EQ(ov::CompareWithSnapshot(snapshot, snapshot.status), ov::Comparison::kDifferent);
        // Put back, the bytes are the ones read again.
        ASSERT_EQ(::pwrite(fd.Get(), &text[static_cast<std::size_t>(at)], 1, at), 1);
        EXPECT_EQ(ov::CompareWithSnapshot(snapshot, snapshot.status), ov::Comparison::kSame);
    }
    // A status that differs needs no reading.
    struct stat moved = snapshot.status;
    moved.st_ino += 1;
    EXPECT_EQ(ov::CompareWithSnapshot(snapshot, moved), ov::Comparison::kDifferent);
}

TEST(UnchangedSince, TellsEveryKindOfChange) {
    const OpenFile fd("Media=Plain\n");
    ov::FileSnapshot snapshot;
    ASSERT_TRUE(ov::TakeSnapshot(fd.Get(), &snapshot));
    const struct stat& read = snapshot.status;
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
