// The table of modes, and the run it drives: every row's word chooses its
// mode with the arguments its shape takes, --help lists what people type,
// and a run without any argument is refused.
#include "tool/mode_table.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/cmdline.h"
#include "tool/run.h"

namespace {

ov::CommandLine Parse(std::vector<std::string> words) {
    words.insert(words.begin(), "ovprintconf_tk201");
    static std::deque<std::vector<std::string>> lines;  // the command line refers to its words
    std::vector<std::string>& kept = lines.emplace_back(std::move(words));
    std::vector<char*> argv;
    for (std::string& word : kept) argv.push_back(word.data());
    argv.push_back(nullptr);
    return ov::ParseCommandLine(static_cast<int>(kept.size()), argv.data());
}

// Each row with a word is chosen by it, and the shape of its arguments is
// read: a name, a settings file, or nothing more. A flag of a change goes
// before a row that changes and makes any other word a pair.
TEST(ModeTable, EveryWordChoosesItsRowWithItsShape) {
    for (const ov::ModeInfo& mode : ov::Modes()) {
        EXPECT_NE(mode.read == nullptr, mode.change == nullptr) << "one handler, of one kind";
        if (mode.word.empty()) continue;
        SCOPED_TRACE(std::string(mode.word));
        const std::string word(mode.word);
        EXPECT_EQ(Parse({word, "-md", "-rcfile", "/tmp/x"}).mode, mode.id);
        const ov::CommandLine withPath = Parse({word, "-rcfile", "/tmp/x"});
        const bool bTakesPath = mode.shape == ov::Shape::kRcFile || mode.shape == ov::Shape::kNames;
        EXPECT_EQ(withPath.rcPath.has_value(), bTakesPath);
        EXPECT_EQ(withPath.misuse.kind == ov::Misuse::Kind::kNone, bTakesPath || mode.shape == ov::Shape::kWords);
        const ov::CommandLine named = Parse({word, "-md"});
        EXPECT_EQ(named.names.empty(), mode.shape != ov::Shape::kName && mode.shape != ov::Shape::kNames &&
                                           mode.shape != ov::Shape::kOptionalName && mode.shape != ov::Shape::kWords);
        const ov::CommandLine flagged = Parse({"--dry-run", word});
        EXPECT_EQ(flagged.mode, mode.Changes() ? mode.id : ov::ModeId::kUpdate);
        EXPECT_TRUE(flagged.bDryRun);
    }
}

// --help names every listed mode with its synopsis and every flag, the
// update first whatever the rows' order; a row without a summary stays out.
TEST(ModeTable, HelpListsWhatPeopleType) {
    const std::string help = ov::HelpText();
    EXPECT_TRUE(help.starts_with("usage: ovprintconf_<model>"));
    EXPECT_NE(help.find("  OPTION VALUE    " + std::string(ov::ModeOf(ov::ModeId::kUpdate).summary) + "\n"),
              std::string::npos);
    for (const ov::ModeInfo& mode : ov::Modes()) {
        SCOPED_TRACE(std::string(mode.word));
        const bool bListed = !mode.summary.empty();
        EXPECT_EQ(help.find(bListed ? mode.summary : mode.word) != std::string::npos, bListed);
        if (!mode.synopsis.empty()) {
            EXPECT_EQ(help.find("ovprintconf_<model> " + std::string(mode.synopsis) + "\n") != std::string::npos,
                      bListed);
        }
    }
    for (const ov::FlagInfo& flag : ov::Flags()) {
        EXPECT_NE(help.find("  " + std::string(flag.word)), std::string::npos) << flag.word;
    }
}

// A process started with no arguments at all (not even a program name)
// cannot be made with execve on Linux, which supplies an empty name: call
// the run directly.
TEST(Run, WithoutAnyArgumentReportsAnInvalidOption) {
    char* argv[] = {nullptr};
    int status = 0;
    const std::string err = ovtest::CaptureStderr([&] { status = ov::RunOvPrintConf(0, argv); });
    EXPECT_EQ(status, ERR_INVALID_OPTION);
    EXPECT_EQ(err, "Error: invalid option !!\n");
}

}  // namespace
