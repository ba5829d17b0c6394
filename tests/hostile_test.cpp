// Hostile input, end to end: every case ends with its exit status and the
// settings file intact (or, on success, in normalised form).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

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
    // Whether the run rewrites the settings file; it then holds the defaults
    // with these "Key=value" lines. Otherwise it keeps its bytes.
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
    {.name = "BinaryAndNulInSettings",
     .prepare =
         [](const ScratchModel& m) {
             m.WriteRc("[" + m.Name() + "]\n" + "Media=Inkjet\0junk\n\xff\xfe\x01=\x80\n"s + "Log=ON\n");
         },
     .args = {"-rcfile", "{rc}"},
     .status = 0,
     .overrides = {"Media=Inkjet", "Log=ON"},
     .changes = true},
    {.name = "BinaryAndNulInCapabilityFile",
     .prepare =
         [](const ScratchModel& m) {
             // The NUL ends the list before any item is complete: nothing is permitted.
             m.WriteFunc("\x00\xff[SelectionItem]\n[SelectionItem]\nMedia={Inkjet\0,Glossy}\n"s);
         },
     .args = {"-md", "Inkjet"},
     .status = 11},
    {.name = "VeryLongSettingsLines",
     .prepare =
         [](const ScratchModel& m) {
             // A piece of a long line is a line of its own: the second piece of
             // this comment is an entry line.
             m.WriteRc("[" + m.Name() + "]\n" + std::string(1023, '#') +
                       "Media=Inkjet\nLog=" + std::string(100000, 'x') + "\n");
         },
     .args = {"-rcfile", "{rc}"},
     .status = 0,
     .overrides = {"Media=Inkjet"},
     .changes = true},
    {.name = "LongLinePieceStartingAHeader",
     .prepare =
         [](const ScratchModel& m) { m.WriteRc("[" + m.Name() + "]\n#" + std::string(1022, ' ') + "[second]\n"); },
     .args = {"-rcfile", "{rc}"},
     .status = 5},
    {.name = "VeryLongCapabilityLine",
     // The first piece clears the list; the others are not entry lines.
     .prepare =
         [](const ScratchModel& m) { m.WriteFunc("[SelectionItem]\nMedia={" + std::string(50000, ',') + "Inkjet}\n"); },
     .args = {"-md", "Inkjet"},
     .status = 11},
    {.name = "SettingsFileIsADirectory",
     .prepare =
         [](const ScratchModel& m) {
             fs::remove(m.RcPath());
             fs::create_directories(m.RcPath() + "/inside");
         },
     .args = {"-md", "Inkjet"},
     .status = 1},
    {.name = "SettingsFileIsAFifo",
     .prepare =
         [](const ScratchModel& m) {
             fs::remove(m.RcPath());
             ::mkfifo(m.RcPath().c_str(), 0666);
         },
     .args = {"-md", "Inkjet"},
     .status = 1},
    {.name = "CapabilityFileIsAFifo",
     .prepare =
         [](const ScratchModel& m) {
             fs::remove(m.FuncPath());
             ::mkfifo(m.FuncPath().c_str(), 0666);
         },
     .args = {"-md", "Inkjet"},
     .status = 1},
    {.name = "SettingsFileIsADanglingLink",
     .prepare =
         [](const ScratchModel& m) {
             fs::remove(m.RcPath());
             fs::create_symlink(m.Scratch() / "nowhere", m.RcPath());
         },
     .args = {"-md", "Inkjet"},
     .status = 1},
    {.name = "HugeNumbersAreOutOfRange", .args = {"-brit", "99999999999999999999999"}, .status = 12},
    {.name = "HugeNegativeNumbersAreOutOfRange", .args = {"-brit", "-99999999999999999999999"}, .status = 12},
    {.name = "NumberJustOutOfRange", .args = {"-brit", "-21"}, .status = 12},
    {.name = "EmptyOptionAndValue", .args = {"", ""}, .status = 2},
    {.name = "EmptyValue", .args = {"-md", ""}, .status = 2},
    {.name = "EmptyNumberIsNoNumber", .args = {"-brit", ""}, .status = 2},
    {.name = "EmptyRcFilePath", .args = {"-rcfile", ""}, .status = 1},
    {.name = "ThousandsOfPairs",
     .args = ManyPairs(5000, "Inkjet"),
     .status = 0,
     .overrides = {"Media=Inkjet"},
     .changes = true},
    {.name = "ThousandsOfPairsLastRefused", .args = ManyPairs(5000, "Glossy"), .status = 11},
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

// A node of each kind that is not a regular file, made at path; false when
// this process may not make it.
bool MakeNode(const std::string& kind, const std::string& path) {
    if (kind == "fifo") return ::mkfifo(path.c_str(), 0666) == 0;
    if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (path.size() >= sizeof addr.sun_path) return false;
        path.copy(addr.sun_path, path.size());
        const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return made;
    }
    // A terminal and a disk: opening either may do something of its own.
    const mode_t type = kind == "char" ? S_IFCHR : S_IFBLK;
    const dev_t device = kind == "char" ? ::makedev(5, 0) : ::makedev(7, 0);
    return ::geteuid() == 0 && ::mknod(path.c_str(), type | 0666, device) == 0;
}

TEST(HostileNodes, NothingButARegularFileIsOpenedForReading) {
    if (ovtest::Run("strace", {"-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
    int made = 0;
    for (const std::string kind : {"fifo", "socket", "char", "block"}) {
        for (const std::string place : {"settings", "settings behind a link", "capability"}) {
            SCOPED_TRACE(kind + " as " + place);
            ScratchModel model;
            model.WriteFunc(kFunc);
            model.WriteRc(DefaultRc(model.Name()));
            const std::string node = place == "capability" ? model.FuncPath() : model.Scratch() / "node";
            fs::remove(node);
            if (!MakeNode(kind, node)) continue;  // devices need root
            ++made;
            std::vector<std::string> args = {"-md", "Inkjet"};
            std::string named = node;
            if (place == "settings") args = {"-md", "Inkjet", "-rcfile", node};
            if (place == "settings behind a link") {
                named = model.Scratch() / "link";
                fs::create_symlink(node, named);
                args = {"-md", "Inkjet", "-rcfile", named};
            }
            const std::string log = model.Scratch() / "open.log";
            const RunResult r = model.Run(args, {.prefix = {"strace", "-qq", "-o", log, "-e", "trace=open,openat"}});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "Error: " + named + " :cannot open file !!\n");
            // Looked at (O_PATH opens nothing), never opened.
            std::istringstream lines(ReadFile(log));
            int looks = 0;
            for (std::string line; std::getline(lines, line);) {
                if (line.find('"' + named + '"') == std::string::npos &&
                    line.find('"' + node + '"') == std::string::npos)
                    continue;
                ++looks;
                EXPECT_NE(line.find("O_PATH"), std::string::npos) << line;
            }
            EXPECT_EQ(looks, 1);
            EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
        }
    }
    EXPECT_GE(made, 6);  // FIFOs and sockets in every place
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
