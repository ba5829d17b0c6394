// Hostile input, end to end: every case ends with its exit status and the
// settings file intact (or, on success, in normalised form).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;
using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;
using namespace std::string_literals;

namespace {

constexpr const char* kFunc = "[SelectionItem]\nMedia={Plain,Inkjet}\nBrightness={\"-20~20\"}\n";

struct HostileCase {
    const char* name;
    std::function<void(const ScratchModel&)> prepare;  // after the default files are written
    std::vector<std::string> args;                     // "{rc}" stands for the settings path
    int status;
    // Expected settings file afterwards; empty: unchanged. "{p}" is the printer.
    std::vector<std::string> overrides = {};
    bool changes = false;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, EndsWithItsStatusAndTheFileIntact) {
    const HostileCase& c = GetParam();
    ScratchModel model;
    model.WriteFunc(kFunc);
    model.WriteRc(DefaultRc(model.Name()));
    if (c.prepare) c.prepare(model);
    const bool regular = fs::is_regular_file(fs::symlink_status(model.RcPath()));
    const std::string before = regular ? model.ReadRc() : "";

    std::vector<std::string> args = c.args;
    for (std::string& a : args)
        if (a == "{rc}") a = model.RcPath();
    const RunResult r = model.Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    if (c.changes) {
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), c.overrides));
    } else if (regular) {
        EXPECT_EQ(model.ReadRc(), before);
    }
}

std::vector<std::string> ManyPairs(int pairs, const std::string& last) {
    std::vector<std::string> args;
    for (int i = 0; i < pairs; ++i) args.insert(args.end(), {"-md", i % 2 ? "Plain" : "Inkjet"});
    args.insert(args.end(), {"-md", last});
    return args;
}

const HostileCase kCases[] = {
    {"BinaryAndNulInSettings",
     [](const ScratchModel& m) {
         m.WriteRc("[" + m.Name() + "]\n" + "Media=Inkjet\0junk\n\xff\xfe\x01=\x80\n"s + "Log=ON\n");
     },
     {"-rcfile", "{rc}"},
     0,
     {"Media=Inkjet", "Log=ON"},
     true},
    {"BinaryAndNulInCapabilityFile",
     [](const ScratchModel& m) {
         // The NUL ends the list before any item is complete: nothing is permitted.
         m.WriteFunc("\x00\xff[SelectionItem]\n[SelectionItem]\nMedia={Inkjet\0,Glossy}\n"s);
     },
     {"-md", "Inkjet"},
     11},
    {"VeryLongSettingsLines",
     [](const ScratchModel& m) {
         // A piece of a long line is a line of its own: the second piece of
         // this comment is an entry line.
         m.WriteRc("[" + m.Name() + "]\n" + std::string(1023, '#') + "Media=Inkjet\nLog=" + std::string(100000, 'x') +
                   "\n");
     },
     {"-rcfile", "{rc}"},
     0,
     {"Media=Inkjet"},
     true},
    {"LongLinePieceStartingAHeader",
     [](const ScratchModel& m) { m.WriteRc("[" + m.Name() + "]\n#" + std::string(1022, ' ') + "[second]\n"); },
     {"-rcfile", "{rc}"},
     5},
    {"VeryLongCapabilityLine",
     // The first piece clears the list; the others are not entry lines.
     [](const ScratchModel& m) { m.WriteFunc("[SelectionItem]\nMedia={" + std::string(50000, ',') + "Inkjet}\n"); },
     {"-md", "Inkjet"},
     11},
    {"SettingsFileIsADirectory",
     [](const ScratchModel& m) {
         fs::remove(m.RcPath());
         fs::create_directories(m.RcPath() + "/inside");
     },
     {"-md", "Inkjet"},
     1},
    {"SettingsFileIsAFifo",
     [](const ScratchModel& m) {
         fs::remove(m.RcPath());
         ::mkfifo(m.RcPath().c_str(), 0666);
     },
     {"-md", "Inkjet"},
     1},
    {"CapabilityFileIsAFifo",
     [](const ScratchModel& m) {
         fs::remove(m.FuncPath());
         ::mkfifo(m.FuncPath().c_str(), 0666);
     },
     {"-md", "Inkjet"},
     1},
    {"SettingsFileIsADanglingLink",
     [](const ScratchModel& m) {
         fs::remove(m.RcPath());
         fs::create_symlink(m.Scratch() / "nowhere", m.RcPath());
     },
     {"-md", "Inkjet"},
     1},
    {"HugeNumbersAreOutOfRange", nullptr, {"-brit", "99999999999999999999999"}, 12},
    {"HugeNegativeNumbersAreOutOfRange", nullptr, {"-brit", "-99999999999999999999999"}, 12},
    {"NumberJustOutOfRange", nullptr, {"-brit", "-21"}, 12},
    {"EmptyOptionAndValue", nullptr, {"", ""}, 2},
    {"EmptyValue", nullptr, {"-md", ""}, 2},
    {"EmptyNumberIsNoNumber", nullptr, {"-brit", ""}, 2},
    {"EmptyRcFilePath", nullptr, {"-rcfile", ""}, 1},
    {"ThousandsOfPairs", nullptr, ManyPairs(5000, "Inkjet"), 0, {"Media=Inkjet"}, true},
    {"ThousandsOfPairsLastRefused", nullptr, ManyPairs(5000, "Glossy"), 11},
};

INSTANTIATE_TEST_SUITE_P(Inputs, Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

TEST(HostileLink, SettingsFileBehindALinkIsReplacedAndTheTargetKept) {
    ScratchModel model;
    model.WriteFunc(kFunc);
    const std::string target = model.Scratch() / "target";
    ovtest::WriteFile(target, DefaultRc("target"));
    fs::create_symlink(target, model.RcPath());
    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The new file is renamed over the link itself: the settings path
    // becomes a regular file, and the file the link named is not written.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(model.RcPath())));
    EXPECT_EQ(model.ReadRc(), DefaultRc("target", {"Media=Inkjet"}));
    EXPECT_EQ(ReadFile(target), DefaultRc("target"));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST(HostileAccess, UnreadableSettingsFile) {
    ScratchModel model;
    model.WriteFunc(kFunc);
    model.WriteRc(DefaultRc(model.Name()));
    ::chmod(model.RcPath().c_str(), 0);
    ::chmod(model.Scratch().Path().c_str(), 0755);
    // Root reads anything: run as nobody then, where nobody can reach the
    // tool and its capability file at all.
    if (!ovtest::NobodyReaches(model)) GTEST_SKIP() << "the build tree is out of reach of an unprivileged user";
    const RunResult r = model.Run({"-md", "Inkjet"}, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
    ::chmod(model.RcPath().c_str(), 0644);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
}

}  // namespace
