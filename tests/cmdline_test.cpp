// The command-line reader on its own: which mode, which settings file, what
// is applied or named, and what shape is wrong.
#include "tool/cmdline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ov::Misuse;
using ov::ModeId;

struct Case {
    std::vector<std::string> args;  // after argument 0
    ModeId mode;
    bool bHints = false;
    bool bDryRun = false;
    bool bReport = false;
    std::optional<std::string> rcPath;
    std::vector<std::string> settings;  // "option value" as the walk applies them
    std::vector<std::string> names;
    Misuse::Kind misuse = Misuse::Kind::kNone;
};

const Case kCases[] = {
    {.args = {}, .mode = ModeId::kListing},
    {.args = {"-md", "Inkjet"}, .mode = ModeId::kUpdate, .settings = {"-md Inkjet"}},
    {.args = {"-md", "Plain", "-rcfile", "/tmp/x"},
     .mode = ModeId::kUpdate,
     .rcPath = "/tmp/x",
     .settings = {"-md Plain"}},
    {.args = {"-rcfile", "/tmp/x", "-md", "Plain"},
     .mode = ModeId::kUpdate,
     .rcPath = "/tmp/x",
     .settings = {"-md Plain"}},
    // Read one way: a second "-rcfile" in a row is a setting, refused later;
    // the file is the one the walk took.
    {.args = {"-rcfile", "A", "-rcfile", "B"}, .mode = ModeId::kUpdate, .rcPath = "A", .settings = {"-rcfile B"}},
    {.args = {"-rcfile", "A", "-md", "X", "-rcfile", "B"},
     .mode = ModeId::kUpdate,
     .rcPath = "B",
     .settings = {"-md X"}},
    // A value that reads "-rcfile" is a value.
    {.args = {"-md", "-rcfile", "-pt", "A4"}, .mode = ModeId::kUpdate, .settings = {"-md -rcfile", "-pt A4"}},
    {.args = {"-md"}, .mode = ModeId::kUpdate, .misuse = Misuse::Kind::kMissingValue},
    {.args = {"--hlep"}, .mode = ModeId::kUpdate, .misuse = Misuse::Kind::kMissingValue},
    {.args = {"--dry-run", "-md", "Plain"}, .mode = ModeId::kUpdate, .bDryRun = true, .settings = {"-md Plain"}},
    {.args = {"--dry-run", "--reset", "-md", "-rcfile", "/tmp/x"},
     .mode = ModeId::kReset,
     .bDryRun = true,
     .rcPath = "/tmp/x",
     .names = {"-md"}},
    // The flags of a change, each once, in either order; a reading mode
    // after one is a pair.
    {.args = {"--report", "--dry-run", "-md", "Plain"},
     .mode = ModeId::kUpdate,
     .bDryRun = true,
     .bReport = true,
     .settings = {"-md Plain"}},
    {.args = {"--dry-run", "--report", "--reset"}, .mode = ModeId::kReset, .bDryRun = true, .bReport = true},
    {.args = {"--report", "--show", "-md"}, .mode = ModeId::kUpdate, .bReport = true, .settings = {"--show -md"}},
    {.args = {"--report", "--report", "-md"}, .mode = ModeId::kUpdate, .bReport = true, .settings = {"--report -md"}},
    // --hints only first, and once: given again, it is the mistake; later
    // on, a pair like any other.
    {.args = {"--hints"}, .mode = ModeId::kListing, .bHints = true},
    {.args = {"--hints", "--dry-run", "--reset"}, .mode = ModeId::kReset, .bHints = true, .bDryRun = true},
    {.args = {"--hints", "--hints", "-md", "Plain", "-rcfile", "/tmp/x"},
     .mode = ModeId::kUpdate,
     .bHints = true,
     .rcPath = "/tmp/x",
     .settings = {"-md Plain"},
     .misuse = Misuse::Kind::kRepeatedFlag},
    {.args = {"--dry-run", "--hints", "x"}, .mode = ModeId::kUpdate, .bDryRun = true, .settings = {"--hints x"}},
    // The completion's words, whatever they are.
    {.args = {"--complete", "-md", ""}, .mode = ModeId::kComplete, .names = {"-md", ""}},
    {.args = {"--reset"}, .mode = ModeId::kReset},
    {.args = {"--reset", "-md", "Duplex"}, .mode = ModeId::kReset, .names = {"-md", "Duplex"}},
    {.args = {"--reset", "-rcfile"}, .mode = ModeId::kReset, .misuse = Misuse::Kind::kMissingValue},
    {.args = {"--show", "-rcfile", "/tmp/x"}, .mode = ModeId::kShow, .rcPath = "/tmp/x"},
    {.args = {"--show", "-md", "Plain"}, .mode = ModeId::kShow, .misuse = Misuse::Kind::kStrayPair},
    {.args = {"--json", "-rcfile"}, .mode = ModeId::kJson, .misuse = Misuse::Kind::kMissingValue},
    {.args = {"--get", "Media"}, .mode = ModeId::kGet, .names = {"Media"}},
    {.args = {"--get"}, .mode = ModeId::kGet, .misuse = Misuse::Kind::kNoName},
    {.args = {"--help"}, .mode = ModeId::kHelp},
    {.args = {"--version", "extra"}, .mode = ModeId::kVersion, .misuse = Misuse::Kind::kMissingValue},
    {.args = {"--help", "a", "b"}, .mode = ModeId::kHelp, .misuse = Misuse::Kind::kStrayPair},
};

TEST(CommandLine, ReadsEveryShape) {
    for (const Case& c : kCases) {
        std::vector<std::string> words{"ovprintconf_tk201"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        const ov::CommandLine cmd = ov::ParseCommandLine(static_cast<int>(words.size()), argv.data());
        const std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(cmd.mode, c.mode) << label;
        EXPECT_EQ(cmd.bHints, c.bHints) << label;
        EXPECT_EQ(cmd.bDryRun, c.bDryRun) << label;
        EXPECT_EQ(cmd.bReport, c.bReport) << label;
        EXPECT_EQ(cmd.rcPath, c.rcPath) << label;
        EXPECT_EQ(cmd.misuse.kind, c.misuse) << label;
        EXPECT_EQ(std::vector<std::string>(cmd.names.begin(), cmd.names.end()), c.names) << label;
        std::vector<std::string> settings;
        for (const ov::OptionValue& pair : cmd.pairs) settings.push_back(std::string(pair.option) + ' ' += pair.value);
        EXPECT_EQ(settings, c.settings) << label;
    }
}

}  // namespace
