// The settings file reader and writer, on streams and files.
#include "src_header/rcfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/replacement.h"
#include "src_header/text.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace {

// Fixture around the global g_RcInfo, which the tests load into directly. SetUp clears it and
// plants the printer name "fromprogram", so a test can tell a name taken from a header from one
// that no header touched.
class RcReader : public ::testing::Test {
protected:
    void SetUp() override {
        ov::ResetRcInfo();
        std::snprintf(g_RcInfo.szPrinter, sizeof g_RcInfo.szPrinter, "fromprogram");
    }
    void TearDown() override { ov::ResetRcInfo(); }
    // Runs the reader on text through an in-memory descriptor and returns the failure's code, 0
    // for success. Each call overwrites m_err and m_failure but does not reset g_RcInfo itself, so
    // a test that loads twice must call ResetRcInfo where it needs a fresh start.
    int Load(const std::string& text) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        m_err = ovtest::CaptureStderr([&] { m_failure = ov::LoadRcFd(fd.Get(), &g_RcInfo); });
        return m_failure.nCode;
    }
    std::string m_err;
    ov::Failure m_failure;
};

TEST_F(RcReader, MalformedHeadersAreRefusedWithCodeFive) {
    // The last two names have 34 and 32 characters. With the 31-character name accepted in
    // HeaderNamesThePrinter, they pin the limit from both sides.
    const char* cases[] = {"[a]\n[b]\n",
                           "Media=Plain\n",
                           "# c\nMedia=Plain\n[a]\n",
                           "[]\n",
                           "[]tail\n",
                           "[0123456789012345678901234567890123]\n",
                           "[0123456789012345678901234567890x]\n"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // SetUp runs once per test, not per case, so this keeps one case's load from affecting the
        // next.
        ov::ResetRcInfo();
        EXPECT_EQ(Load(text), ERR_PRINTER_NAME);
        EXPECT_EQ(m_failure.step, ov::Step::kHeader);
        // The caller reports it, with what it knows of the run.
        EXPECT_EQ(m_err, "");
    }
}

TEST_F(RcReader, HeaderNamesThePrinter) {
    // Order matters: nothing resets the name between cases, so the two without a header must come
    // first, while "fromprogram" still stands. The others show that blanks are dropped, that the
    // name ends at the first closing bracket or at the end of the line, and that text after the
    // bracket is ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"", "fromprogram"},       {"# only a comment\n\n  \t\n", "fromprogram"},
        {"[ tk 101 ]\n", "tk101"}, {"[tk101]suffix\n", "tk101"},
        {"[noclose\n", "noclose"}, {"[012345678901234567890123456789x]\n", "012345678901234567890123456789x"},
        {"[a]b]\n", "a"},
    };
    for (const auto& [text, printer] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Load(text), 0);
        EXPECT_STREQ(g_RcInfo.szPrinter, printer);
    }
}

TEST_F(RcReader, EntryLinesSetValuesWithoutChecks) {
    ASSERT_EQ(Load("[p]\n"
                   "Media = Inkjet\n"
                   "PaperSource=Tray2\n"    // not permitted, but read
                   "Brightness=500\r\n"     // outside the bounds, and a carriage return
                   "ColorOrMono=Color\r\n"  // CR-LF line ending: read as Color
                   "HalfTone=Dither\r \n"   // a carriage return before a blank stays: ignored
                   "PaperType=Inkjet Paper\n"
                   "Unknown=1\n"
                   "nonsense\n"
                   "RedKey=99999\n"
                   "Log=ON\n"
                   "Log=OFF\n"),
              0);
    EXPECT_EQ(m_err, "");
    EXPECT_STREQ(GetParamValueByName("Media", &g_RcInfo), "Inkjet");
    EXPECT_STREQ(GetParamValueByName("PaperSource", &g_RcInfo), "Tray2");
    EXPECT_STREQ(GetParamValueByName("ColorOrMono", &g_RcInfo), "Color");
    // Neither "Diffusion" here nor "A3" below occurs in the text: both are the values from before
    // the load, so those two lines changed nothing.
    EXPECT_STREQ(GetParamValueByName("HalfTone", &g_RcInfo), "Diffusion");
    EXPECT_STREQ(GetParamValueByName("PaperType", &g_RcInfo), "A3");
    // Log is given twice, and the later line wins.
    EXPECT_STREQ(GetParamValueByName("Log", &g_RcInfo), "OFF");
    // Numbers are checked by position in pParams: entry 21 took Brightness, entry 23 RedKey, whose
    // 99999 does not fit in 16 signed bits and is stored narrowed.
    EXPECT_EQ(g_RcInfo.pParams[21].nValue, 500);
    EXPECT_EQ(g_RcInfo.pParams[23].nValue, ov::Narrow16(99999));
}

TEST_F(RcReader, ReadErrorIsNotTheEndOfTheFile) {
    ovtest::ScopedTempDir dir;
    // A directory opens, but every read fails.
    const ov::UniqueFd fd(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
    // The open has to succeed, or the failure below would not come from a read.
    ASSERT_TRUE(fd);
    ov::Failure failure;
    const std::string err = ovtest::CaptureStderr([&] { failure = ov::LoadRcFd(fd.Get(), &g_RcInfo); });
    EXPECT_EQ(failure.nCode, ERR_OPEN_FILE);
    EXPECT_EQ(failure.step, ov::Step::kRead);
    EXPECT_EQ(failure.nErrno, EISDIR);  // the reason of the read that failed, for the hint
    EXPECT_EQ(err, "");
    // Through the C interface, reported with the path.
    const std::string reported =
        ovtest::CaptureStderr([&] { EXPECT_EQ(LoadRcFile(dir.Path().c_str(), &g_RcInfo), ERR_OPEN_FILE); });
    EXPECT_EQ(reported, "Error: " + dir.Path() + " :cannot open file !!\n");
}

TEST_F(RcReader, WrittenFileReadsBackToTheSameFile) {
    // Brightness and BlueKey take the two ends of the signed 16-bit range, so the round trip
    // covers both.
    ASSERT_EQ(Load("[tk101]\nMedia=Glossy\nBResolution=PlainFast\nBrightness=-32768\nBlueKey=32767\n"), 0);
    const std::string first = ov::FormatRcFile(&g_RcInfo);
    // OVResolution was not in the loaded text: the writer also puts out settings that the input
    // left alone.
    EXPECT_NE(first.find("OVResolution=300\nBResolution=PlainFast\n"), std::string::npos);
    // Without this reset, a value the writer dropped would still be in g_RcInfo and the comparison
    // would pass.
    ov::ResetRcInfo();
    ASSERT_EQ(Load(first), 0);
    EXPECT_EQ(ov::FormatRcFile(&g_RcInfo), first);
}

TEST_F(RcReader, DefaultsAreWrittenAsTheTwentyNineLineFile) {
    std::snprintf(g_RcInfo.szPrinter, sizeof g_RcInfo.szPrinter, "tk101");
    EXPECT_EQ(ov::FormatRcFile(&g_RcInfo), ovtest::DefaultRc("tk101"));
}

TEST(LoadRcFile, RefusesWhatIsNotARegularFile) {
    ovtest::ScopedTempDir dir;
    const std::string fifo = dir / "fifo";
    // The fifo has no writer, so a plain blocking open for reading would hang here; that
    // LoadRcFile returns at all is part of the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {dir.Path(), fifo, dir / "missing"}) {
        int result = 0;
        const std::string err = ovtest::CaptureStderr([&] { result = LoadRcFile(path.c_str(), &g_RcInfo); });
        EXPECT_EQ(result, ERR_OPEN_FILE);
        EXPECT_EQ(err, "Error: " + path + " :cannot open file !!\n");
    }
}

}  // namespace

namespace {

// A replacement used out of order is a broken caller: it stops the program
// in every build rather than report a failure the caller would misread.

}  // namespace
