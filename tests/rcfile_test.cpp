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
#include "tests/support/rc_oracle.h"
#include "tests/support/test_support.h"

namespace {

class RcReader : public ::testing::Test {
protected:
    void SetUp() override {
        ov::ResetRcInfo();
        std::snprintf(g_RcInfo.szPrinter, sizeof g_RcInfo.szPrinter, "fromprogram");
    }
    void TearDown() override { ov::ResetRcInfo(); }
    int Load(const std::string& text) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        int result = -1;
        m_err = ovtest::CaptureStderr([&] { result = ov::LoadRcFd(fd.Get(), "rcpath", &g_RcInfo); });
        return result;
    }
    std::string m_err;
};

TEST_F(RcReader, MalformedHeadersAreRefusedWithCodeFive) {
    const char* cases[] = {"[a]\n[b]\n",
                           "Media=Plain\n",
                           "# c\nMedia=Plain\n[a]\n",
                           "[]\n",
                           "[]tail\n",
                           "[0123456789012345678901234567890123]\n",
                           "[0123456789012345678901234567890x]\n"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        ov::ResetRcInfo();
        EXPECT_EQ(Load(text), ERR_PRINTER_NAME);
        EXPECT_EQ(m_err, "Error: invalid printer name at rc-file !!\n");
    }
}

TEST_F(RcReader, HeaderNamesThePrinter) {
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
    EXPECT_STREQ(GetParamValueByName("HalfTone", &g_RcInfo), "Diffusion");
    EXPECT_STREQ(GetParamValueByName("PaperType", &g_RcInfo), "A3");
    EXPECT_STREQ(GetParamValueByName("Log", &g_RcInfo), "OFF");
    EXPECT_EQ(g_RcInfo.pParams[21].nValue, 500);
    EXPECT_EQ(g_RcInfo.pParams[23].nValue, ov::Narrow16(99999));
}

TEST_F(RcReader, ReadErrorIsNotTheEndOfTheFile) {
    ovtest::ScopedTempDir dir;
    // A directory opens, but every read fails.
    const ov::UniqueFd fd(::open(dir.Path().c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    int result = 0;
    const std::string err = ovtest::CaptureStderr([&] { result = ov::LoadRcFd(fd.Get(), "rcpath", &g_RcInfo); });
    EXPECT_EQ(result, ERR_OPEN_FILE);
    EXPECT_EQ(err, "Error: rcpath :cannot open file !!\n");
}

TEST_F(RcReader, WrittenFileReadsBackToTheSameFile) {
    ASSERT_EQ(Load("[tk101]\nMedia=Glossy\nBResolution=PlainFast\nBrightness=-32768\nBlueKey=32767\n"), 0);
    const std::string first = ov::FormatRcFile(&g_RcInfo);
    EXPECT_NE(first.find("OVResolution=300\nBResolution=PlainFast\n"), std::string::npos);
    ov::ResetRcInfo();
    ASSERT_EQ(Load(first), 0);
    EXPECT_EQ(ov::FormatRcFile(&g_RcInfo), first);
}

// The reader passes over lines that repeat what set their entry last, finds
// plain lines 16 bytes at a time and the rest the careful way: whatever the
// mix, the record ends as the line-by-line reading leaves it. The files
// repeat a few lines many times, as large settings files do, with other
// values for the same keys, values that name no choice, more short lines
// than the reader remembers, lines that take the careful way, and blocks
// cut anywhere.
TEST_F(RcReader, EndsAsTheLineByLineReadingDoes) {
    const std::vector<std::string> vocabulary = {"Media=Glossy",
                                                 "Media=Plain",
                                                 "Media=Bogus",
                                                 "Media=",
                                                 "Media",
                                                 "Media=Glossy ",
                                                 " Media=Plain",
                                                 "Media=Inkjet\r",
                                                 "Media==Glossy",
                                                 "media=Glossy",
                                                 "Mediaa=Glossy",
                                                 "BResolution=High",
                                                 "BResolution=Fast",
                                                 "BResolution=High\r",
                                                 "PaperType=A4",
                                                 "PaperType=OvPostC4x6_S",
                                                 "PaperType=DoublePostcardRotated",
                                                 "Brightness=5",
                                                 "Brightness=-12",
                                                 "Brightness=12abc",
                                                 "Brightness=99999999",
                                                 "Brightness= 7",
                                                 "UnknownKey=1",
                                                 "Log=ON",
                                                 "Log=OFF",
                                                 "=x",
                                                 "#comment",
                                                 "# a comment with blanks",
                                                 "",
                                                 "\t",
                                                 "Media=" + std::string(1100, 'x'),
                                                 std::string("Media=Gl\0ossy", 14),
                                                 "[tk201]"};
    std::mt19937 random(20261217);
    for (int round = 0; round < 400; ++round) {
        std::string text = round % 7 == 0 ? "" : "# settings\n[tk201]\n";
        // A few lines of the vocabulary, and a key with many numbers, repeated.
        std::vector<std::string> lines(2 + random() % 12);
        for (std::string& line : lines) {
            line = random() % 4 == 0 ? "Contrast=" + std::to_string(random() % 300)
                                     : vocabulary[random() % vocabulary.size()];
        }
        const std::size_t count = random() % (round % 20 == 0 ? 6000 : 300);
        for (std::size_t i = 0; i < count; ++i) {
            // The header comes again only rarely: it ends the read.
            const std::string& line = lines[random() % lines.size()];
            if (line == "[tk201]" && random() % 50 != 0) continue;
            text += line + "\n";
        }
        if (random() % 3 == 0 && !text.empty()) text.pop_back();  // no newline at the end

        ov::ResetRcInfo();
        const int expected = ovtest::OracleLoadRc(text, &g_RcInfo);
        const std::string printer = g_RcInfo.szPrinter;
        const std::vector<RcParam> params(g_RcInfo.pParams, g_RcInfo.pParams + RC_PARAM_COUNT);
        ov::ResetRcInfo();
        ASSERT_EQ(Load(text), expected) << ::testing::PrintToString(text.substr(0, 300));
        EXPECT_EQ(g_RcInfo.szPrinter, printer);
        for (std::size_t i = 0; i < params.size(); ++i) {
            SCOPED_TRACE(::testing::PrintToString(text.substr(0, 300)));
            ASSERT_EQ(g_RcInfo.pParams[i].nIndex, params[i].nIndex) << i;
            ASSERT_EQ(g_RcInfo.pParams[i].nValue, params[i].nValue) << i;
        }
    }
}

TEST_F(RcReader, DefaultsAreWrittenAsTheTwentyNineLineFile) {
    std::snprintf(g_RcInfo.szPrinter, sizeof g_RcInfo.szPrinter, "tk101");
    EXPECT_EQ(ov::FormatRcFile(&g_RcInfo), ovtest::DefaultRc("tk101"));
}

TEST(LoadRcFile, RefusesWhatIsNotARegularFile) {
    ovtest::ScopedTempDir dir;
    const std::string fifo = dir / "fifo";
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
    ASSERT_TRUE(replacement.Create() && replacement.Write("x\n", 0666));
    ASSERT_EQ(replacement.Commit(), ov::FileReplacement::Outcome::kDone);
    EXPECT_EQ(ovtest::ReadFile(path), "x\n");
    EXPECT_EQ(ovtest::ListDir(dir.Path()), std::vector<std::string>{"rc"});
}

}  // namespace
