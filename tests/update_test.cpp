// The tool end to end: the real binary, run under ovprintconf_<model>
// against real files under a scratch driver root.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using ovtest::DefaultRc;
using ovtest::ModeOf;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;
using ovtest::WriteFile;

namespace {

// Permits a few media and paper sources and a range for Brightness; every
// other entry keeps its built-in permissions.
constexpr const char* kFunc =
    "# capability file\n"
    "[General]\n"
    "Media={PlainDuplex}\n"
    "[SelectionItem]\n"
    "Media={Plain,Inkjet,PlainDuplex}\n"
    "PaperSource = {AutoSelect, Tray1, Tray2}\n"
    "Brightness={\"-20~20\"}\n"
    "Contrast={\"10~-10\"}\n";

// GoogleTest builds a new fixture for each test, so each test works on its own model directory and
// scratch directory, removed when the fixture is destroyed. A test that changes a file therefore
// cannot disturb another one.
class E2E : public ::testing::Test {
protected:
    void SetUp() override {
        // Both files must exist before the tool runs: the failure table below shows a run ending
        // with status 1 when either is absent.
        model.WriteFunc(kFunc);
        model.WriteRc(DefaultRc(model.Name()));
    }
    // Runs and checks that the run left nothing behind.
    RunResult Run(const std::vector<std::string>& args, const ovtest::RunOptions& options = {}) {
        RunResult r = model.Run(args, options);
        // A non-fatal check, so the caller still gets the result and can report its own
        // mismatches. A test that puts an extra file beside the two on purpose has to call
        // model.Run instead.
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        return r;
    }
    ScratchModel model;
};

TEST_F(E2E, AppliesPairsAndKeepsThePermissionBits) {
    // A private file stays private, the driver's 0666 stays open, whatever
    // the umask; set-id and sticky bits are never carried over.
    for (const auto& [before, after] :
         {std::pair<mode_t, mode_t>{0600, 0600}, {0640, 0640}, {0666, 0666}, {0644, 0644}, {04755, 0755}}) {
        // The trace prints the mode in decimal: 0600 appears as 384 and 04755 as 2541.
        SCOPED_TRACE(before);
        // Back to the defaults, so that this round's run has to make the three changes itself. The
        // chmod comes after the write because writing to a file may clear its set-id bits.
        model.WriteRc(DefaultRc(model.Name()));
        ASSERT_EQ(::chmod(model.RcPath().c_str(), before), 0);
        // With umask 077 a newly created file would lose its group and other bits, 0666 becoming
        // 0600, so the expected modes come out only if the tool sets them explicitly. The value
        // -20 is the lower end of the permitted range and must be accepted.
        const RunResult r = Run({"-md", "Inkjet", "-duplex", "DuplexTumble", "-brit", "-20"}, {.umask = 077});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet", "Duplex=DuplexTumble", "Brightness=-20"}));
        EXPECT_EQ(ModeOf(model.RcPath()), after);
    }
}

// With no setting pair beside it, -rcfile still rewrites the named file: known keys in their fixed
// order, comments and unknown lines dropped, values that name no choice replaced by the default.
// Brightness=500 survives although the capability file allows -20 to 20, since the range is
// applied to command-line values and not to stored ones.
TEST_F(E2E, LoneRcFilePairNormalisesAFile) {
    const std::string path = model.Scratch() / "messy";
    WriteFile(path,
              "# written by hand\n"
              "\n"
              "[ other printer ]  trailing\n"
              "  Media = Inkjet\n"
              "BResolution=PlainFast\r\n"
              "Duplex=DuplexTumble\r\r\n"
              "Brightness=500\r\n"
              "Contrast=12abc\n"
              "Unknown=1\n"
              "no equals sign\n"
              "PaperType=Inkjet Paper\n"
              "Log=ON\n");
    const RunResult r = Run({"-rcfile", path});
    EXPECT_EQ(r.status, 0) << r.err;
    // Blanks go everywhere; a CR-LF line ending is a line ending, a second
    // carriage return is part of the value, which then names no choice.
    EXPECT_EQ(ReadFile(path), DefaultRc("otherprinter", {"Media=Inkjet", "OVResolution=300", "BResolution=PlainFast",
                                                         "Brightness=500", "Contrast=12", "Log=ON"}));
    // The -rcfile path takes the place of the model's own settings file, which must keep its
    // defaults.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    // Run looks for leftovers in the model's directory alone. This settings file lies in the
    // scratch directory, so that one is listed here: just the file and the link to the program may
    // remain.
    EXPECT_EQ(ovtest::ListDir(model.Scratch().Path()),
              (std::vector<std::string>{"messy", "ovprintconf_" + model.Name()}));
}

TEST_F(E2E, DerivesTheResolutionLineFromTheInnerCode) {
    // The override replaces a single line, so the input pairs PlainFast with the OVResolution of
    // the defaults. The run has to bring that line to 300 without any setting being given.
    model.WriteRc(DefaultRc(model.Name(), {"BResolution=PlainFast"}));
    ASSERT_EQ(Run({"-rcfile", model.RcPath()}).status, 0);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"OVResolution=300", "BResolution=PlainFast"}));
}

TEST_F(E2E, EmptySettingsFileIsWrittenWithTheProgramsPrinterName) {
    // There is no [name] header here, so the name in the rewritten file can come only from the
    // program's file name.
    model.WriteRc("# nothing yet\n\n");
    ASSERT_EQ(Run({"-md", "Plain"}).status, 0);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Plain"}));
}

TEST_F(E2E, RcFilePairAppliesWhereverItStands) {
    // "{x}" holds the place of a path that is known only once the scratch directory exists; the
    // loop body swaps it in.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-md", "Plain", "-rcfile", "{x}"},
                                                                  {"-rcfile", "{x}", "-md", "Plain"}}) {
        const std::string path = model.Scratch() / "x";
        // Rewritten for both orders, otherwise Media=Plain from the first round would hide a
        // failure in the second. The header elsewhere must survive, although the program name
        // gives another printer.
        WriteFile(path, DefaultRc("elsewhere"));
        std::vector<std::string> resolved;
        for (const std::string& a : args) resolved.push_back(a == "{x}" ? path : a);
        const RunResult r = Run(resolved);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(path), DefaultRc("elsewhere", {"Media=Plain"}));
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    }
}

TEST_F(E2E, CommandLineNumbersMustBeWholeDecimalIntegers) {
    // The status also selects the expected message, so a row needs no text of its own.
    struct Case {
        const char* text;
        int status;
        const char* stored;  // Brightness afterwards; "0" unless accepted
    };
    // Status 2 means the text is no whole decimal integer, 12 that it is one but lies outside
    // -20..20. A leading blank, a plus sign and leading zeros are accepted, a trailing blank is
    // not. 4294967301 is 2^32 + 5 and 4294967295 is 2^32 - 1: cut to 32 bits they would turn into
    // 5 and -1, both in range, so the check has to precede any narrowing. The last value does not
    // fit 64 bits either.
    for (const Case& c : {Case{"-20", 0, "-20"},
                          Case{"20", 0, "20"},
                          Case{" -7", 0, "-7"},
                          Case{"+5", 0, "5"},
                          Case{"-0", 0, "0"},
                          Case{"007", 0, "7"},
                          Case{"12abc", 2, "0"},
                          Case{"", 2, "0"},
                          Case{"abc", 2, "0"},
                          Case{"0x10", 2, "0"},
                          Case{"5.5", 2, "0"},
                          Case{"+", 2, "0"},
                          Case{"-", 2, "0"},
                          Case{"5 ", 2, "0"},
                          Case{"21", 12, "0"},
                          Case{"-21", 12, "0"},
                          Case{"2147483647", 12, "0"},
                          Case{"-2147483648", 12, "0"},
                          Case{"4294967301", 12, "0"},
                          Case{"4294967295", 12, "0"},
                          Case{"99999999999999999999", 12, "0"}}) {
        SCOPED_TRACE(c.text);
        model.WriteRc(DefaultRc(model.Name()));
        const RunResult r = Run({"-brit", c.text});
        EXPECT_EQ(r.status, c.status);
        // The value is quoted as typed, so for the empty text the message has two blanks between
        // -brit and the colon.
        const std::string subject = "Error: -brit " + std::string(c.text);
        const std::map<int, std::string> messages = {
            {0, ""}, {2, subject + " :invalid option !!\n"}, {12, subject + " :out of setting range !!\n"}};
        // at() throws for a status without a message, so a row with a new status needs an entry in
        // the map too.
        EXPECT_EQ(r.err, messages.at(c.status));
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {std::string("Brightness=") + c.stored}));
    }
}

// Stored numbers go through a laxer path than command-line ones. Reading stops at the first
// character that is no digit, so 12abc gives 12 and x gives 0, and too large a value wraps:
// 4294967301 - 4294967296 = 5 and 70000 - 65536 = 4464. No range is applied, or RedKey=4464 would
// be refused.
TEST_F(E2E, StoredNumbersAreStillReadAsStrtolReadsThem) {
    model.WriteRc("[" + model.Name() + "]\nBrightness=12abc\nContrast=4294967301\nRedKey=70000\nGreenKey=x\n");
    ASSERT_EQ(Run({"-rcfile", model.RcPath()}).status, 0);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Brightness=12", "Contrast=5", "RedKey=4464", "GreenKey=0"}));
}

TEST_F(E2E, CrLfFilesAreReadLikeLfFiles) {
    std::string func = kFunc;
    // Converts the whole capability file, so section headers, lists and ranges all have to be
    // recognised with a carriage return before the newline.
    func = ovtest::ReplaceAll(func, {{"\n", "\r\n"}});
    model.WriteFunc(func);
    const std::string settings = DefaultRc(
        model.Name(), {"Media=Inkjet", "PaperSource=Tray2", "Duplex=DuplexTumble", "PaperType=A4", "Brightness=-3"});
    model.WriteRc(ovtest::ReplaceAll(settings, {{"\n", "\r\n"}}));
    // Every stored choice survives, and the CR-LF capability file permits.
    const RunResult r = Run({"-feed", "Tray1", "-brit", "20"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Tray1 and 20 come from the command line; Media, Duplex and PaperType can come only from the
    // CR-LF settings file. A carriage return kept in a value would make it name no choice, and the
    // default would appear instead.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet", "PaperSource=Tray1", "Duplex=DuplexTumble",
                                                       "PaperType=A4", "Brightness=20"}));
    // A last line that ends in a carriage return without a newline.
    model.WriteRc("[" + model.Name() + "]\r\nLog=ON\r");
    ASSERT_EQ(Run({"-rcfile", model.RcPath()}).status, 0);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Log=ON"}));
}

// The tool takes the printer name from the path it was started under, so the test starts it
// through links whose names it controls.
TEST_F(E2E, OnlyTheProgramsFileNameNamesThePrinter) {
    // Installed under a directory whose name holds the marker.
    const std::string dir = model.Scratch() / "opt/ovprintconf_1.0/bin";
    fs::create_directories(dir);
    fs::create_symlink(ovtest::ToolBinary(), dir + "/ovprintconf_" + model.Name());
    // Started through ovtest::Run because model.Run would use the model's own program link. The
    // settings file is still the model's, since the name after the marker is the same.
    const RunResult ok = ovtest::Run(dir + "/ovprintconf_" + model.Name(), {"-md", "Inkjet"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    // The marker in the directory alone is no printer.
    fs::create_symlink(ovtest::ToolBinary(), dir + "/printconf");
    // Here the marker stands in a directory name and not in the file name. The message goes to
    // standard output and standard error stays empty, unlike the other failures.
    const RunResult none = ovtest::Run(dir + "/printconf", {"-md", "Plain"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "No printer!\n");
    EXPECT_EQ(none.err, "");
    // Inkjet is left from the first run; Plain would mean that the second one had found a printer
    // after all.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(E2E, ListingThatCannotBeWrittenFails) {
    // Writes to /dev/full fail with a full-device error, which stands for a listing that is lost.
    // The lambda runs in the forked child, so it leaves with _exit, which skips the exit handlers
    // and buffers inherited from the test process. Status 98 tells a failed setup from the tool's
    // own status 1.
    const auto toDevFull = [] {
        const int fd = ::open("/dev/full", O_WRONLY);
        if (fd < 0 || ::dup2(fd, 1) < 0) _exit(98);
    };
    const RunResult r = Run({}, {.inChild = toDevFull});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: standard output :cannot open file !!\n");
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
}

TEST_F(E2E, ModelListsDoNotRestrictTheWalk) {
    // This test needs a model with this very name, so it makes a second one beside the fixture's
    // and has to write both of its files itself.
    ScratchModel tk("tk105");
    tk.WriteFunc(kFunc);
    tk.WriteRc(DefaultRc("tk105"));
    const RunResult r = tk.Run({"-feed", "Tray2"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Tray2 is in the PaperSource list of the capability file, and that has to be enough for this
    // model.
    EXPECT_EQ(tk.ReadRc(), DefaultRc("tk105", {"PaperSource=Tray2"}));
}

TEST_F(E2E, PrinterNameOfThirtyOneCharactersWorks) {
    // 31 characters is the longest name accepted; the row PrinterNameTooLong shows 32 refused with
    // status 8.
    ScratchModel longName(std::string(31, 'n'));
    longName.WriteFunc(kFunc);
    longName.WriteRc("");
    EXPECT_EQ(longName.Run({"-md", "Plain"}).status, 0);
    EXPECT_EQ(longName.ReadRc(), DefaultRc(longName.Name(), {"Media=Plain"}));
}

TEST_F(E2E, LongPathsAreHandledWhole) {
    // A settings path far beyond the old 1024-character buffers.
    std::string dir = model.Scratch().Path();
    // Twelve components of 100 characters and a slash add 1212 characters to the scratch path. The
    // length is spread over components because a single file name is limited to 255 bytes on
    // common file systems.
    for (int i = 0; i < 12; ++i) dir += "/" + std::string(100, char('a' + i));
    fs::create_directories(dir);
    const std::string path = dir + "/rc";
    WriteFile(path, "");
    // Guards the test itself: with a shorter path the run would prove nothing about long ones.
    ASSERT_GT(path.size(), 1200u);
    const RunResult ok = Run({"-rcfile", path, "-md", "Inkjet"});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ReadFile(path), DefaultRc(model.Name(), {"Media=Inkjet"}));

    // What the system refuses is reported whole.
    const std::string tooLong = model.Scratch() / std::string(5000, 'p');
    const RunResult refused = Run({"-rcfile", tooLong});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Error: " + tooLong + " :cannot open file !!\n");

    // So is a long subject.
    const std::string value(3000, 'v');
    // The value names no choice, so it is refused, and the message must carry its 3000 characters
    // uncut.
    EXPECT_EQ(Run({"-md", value}).err, "Error: -md " + value + " :invalid option !!\n");
}

TEST_F(E2E, WriteFailureKeepsTheOldFile) {
    // The comment line would be lost in any rewrite, so finding it afterwards shows that these are
    // the original bytes.
    const std::string before = "[" + model.Name() + "]\nMedia=Inkjet\n# keep this comment\n";
    model.WriteRc(before);
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    // A complete settings file has 28 entries and is longer than 100 bytes, so the write breaks
    // off part way. With SIGXFSZ ignored the tool sees a failed write instead of being killed. Run
    // also checks that the partial file is gone.
    const RunResult r = Run({"-md", "Plain"}, {.fileSizeLimit = 100});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
    EXPECT_EQ(model.ReadRc(), before);
    // The same inode means that the file was not replaced, not even by one with equal content.
    EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
}

TEST_F(E2E, BackupLeftByAnOlderWriterIsNeverTouched) {
    // It may hold the only copy of someone's settings.
    const std::string old = model.RcPath() + ".old";
    WriteFile(old, DefaultRc(model.Name(), {"Media=Inkjet"}));
    ::chmod(old.c_str(), 0640);
    // Taken after the write and the chmod, so that any later difference comes from the runs.
    struct stat before {};
    ASSERT_EQ(::stat(old.c_str(), &before), 0);
    // One run that writes, one that lists and one that is refused, since Glossy is not permitted.
    // They go through model.Run because the .old file would fail the leftover check in Run.
    for (const auto& args : std::vector<std::vector<std::string>>{{"-md", "Plain"}, {}, {"-md", "Glossy"}}) {
        model.Run(args);
    }
    struct stat after {};
    ASSERT_EQ(::stat(old.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(ReadFile(old), DefaultRc(model.Name(), {"Media=Inkjet"}));
    // Shows that the first run really wrote and that the refused one did not.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Plain"}));
}

TEST_F(E2E, DirectoryTheUserMayNotWriteChangesNothing) {
    // The file alone is writable: a new file cannot be made beside it.
    ::chmod(model.RcPath().c_str(), 0666);
    // Root passes directory permission checks, so the run has to drop to an ordinary user, and
    // only root can switch to one.
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    const std::string before = model.ReadRc();
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    // The user is changed in the child before exec; the test process stays root and can still read
    // and remove the files.
    const RunResult r = Run({"-md", "Plain"}, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
    EXPECT_EQ(model.ReadRc(), before);
    // Since this user may write the file itself, unchanged content and inode show that the tool
    // does not fall back to overwriting it in place.
    EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
}

// Without arguments the run is a listing. It must leave the settings file as it is; the text it
// prints is not compared here.
TEST_F(E2E, NoArgumentsReadsBothFilesAndSucceeds) {
    const std::string before = model.ReadRc();
    const RunResult r = Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(model.ReadRc(), before);
}

// One row of the failure table: the run, what it reports, and that the
// settings file keeps its bytes.
struct FailureCase {
    // Becomes part of the test's name through CaseName, so it has to be unique in the table and
    // made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> args;  // "{rc}" stands for the settings path, "{scratch}" for the scratch dir
    int status;
    std::string err;  // "{rc}", "{func}", "{printer}" are replaced
    // Compared as it stands, without replacing placeholders.
    std::string out = "";
    // Any text other than the two special words is taken as file content, with its placeholders
    // replaced.
    std::string rc = "default";  // settings file content; "missing" for none
    // Written without replacing placeholders, unlike rc.
    std::string func = kFunc;    // capability file content; "missing" for none, "directory"
    std::string program = "";    // program name in place of ovprintconf_<model>
};

// Not built on E2E, whose SetUp would create the two files that some rows need absent or
// different.
class Failures : public ::testing::TestWithParam<FailureCase> {};

std::string Substitute(const std::string& text, const ScratchModel& model) {
    return ovtest::ReplaceAll(text, {{"{rc}", model.RcPath()},
                                     {"{func}", model.FuncPath()},
                                     {"{scratch}", model.Scratch().Path()},
                                     {"{printer}", model.Name()}});
}

TEST_P(Failures, ReportsAndLeavesTheFileUntouched) {
    const FailureCase& c = GetParam();
    ScratchModel model;
    // create_directories also makes the parents. The path then exists but cannot be read as a
    // file, which must be reported like an absent one.
    if (c.func == "directory") fs::create_directories(model.FuncPath());
    if (c.func != "missing" && c.func != "directory") model.WriteFunc(c.func);
    // For "missing" this holds just that word; it is neither written nor compared.
    const std::string rc = c.rc == "default" ? DefaultRc(model.Name()) : Substitute(c.rc, model);
    if (c.rc != "missing") model.WriteRc(rc);
    // A second valid settings file for the rows with two -rcfile pairs. Its content is checked at
    // the end, so a run that took the wrong path would show.
    WriteFile(model.Scratch() / "second", DefaultRc("second"));

    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(Substitute(a, model));
    std::string program = model.Program();
    if (!c.program.empty()) {
        // The link lies in the scratch directory, so the name the tool derives may differ from the
        // model's or be absent altogether.
        program = model.Scratch() / c.program;
        fs::create_symlink(ovtest::ToolBinary(), program);
    }
    const RunResult r = ovtest::Run(program, args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, Substitute(c.err, model));
    EXPECT_EQ(r.out, c.out);
    if (c.rc != "missing") {
        EXPECT_EQ(model.ReadRc(), rc);
    }
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(model.Scratch() / "second"), DefaultRc("second"));
}

// Rows state just what differs from the defaults of FailureCase. In EmptyPrinterName the double
// slash is the empty name between two separators. In OutOfRange the capability file gives
// "10~-10", read as -10..10 despite the reversed order, so 11 fails. RedKey has no range there,
// which leaves 0 as its one valid value. LaterPairFails puts two valid pairs before the bad one:
// the file must still hold the defaults, so pairs take effect together or not at all.
const FailureCase kFailures[] = {
    {.name = "NoMarker",
     .args = {"-md", "Plain"},
     .status = 1,
     .err = "",
     .out = "No printer!\n",
     .program = "printconf_x"},
    {.name = "EmptyPrinterName",
     .args = {"-md", "Plain"},
     .status = 1,
     .err = "Error: " OV_E2E_ROOT "//bin/inf/ovfunc :cannot open file !!\n",
     .program = "ovprintconf_"},
    {.name = "PrinterNameTooLong",
     .args = {},
     .status = 8,
     .err = "Error: " + std::string(32, 'n') + ": this model is not supported !!\n",
     .program = "ovprintconf_" + std::string(32, 'n')},
    {.name = "MissingCapabilityFile",
     .args = {"-md", "Plain"},
     .status = 1,
     .err = "Error: {func} :cannot open file !!\n",
     .func = "missing"},
    {.name = "CapabilityFileIsADirectory",
     .args = {"-md", "Plain"},
     .status = 1,
     .err = "Error: {func} :cannot open file !!\n",
     .func = "directory"},
    {.name = "MissingSettingsFile",
     .args = {"-md", "Plain"},
     .status = 1,
     .err = "Error: {rc} :cannot open file !!\n",
     .rc = "missing"},
    {.name = "EntryBeforeHeader",
     .args = {"-md", "Plain"},
     .status = 5,
     .err = "Error: invalid printer name at rc-file !!\n",
     .rc = "Media=Plain\n[{printer}]\n"},
    {.name = "SecondHeader",
     .args = {},
     .status = 5,
     .err = "Error: invalid printer name at rc-file !!\n",
     .rc = "[a]\n[b]\n"},
    {.name = "EmptyHeaderName",
     .args = {"-md", "Plain"},
     .status = 5,
     .err = "Error: invalid printer name at rc-file !!\n",
     .rc = "[]\nMedia=Plain\n"},
    {.name = "HeaderNameTooLong",
     .args = {"-md", "Plain"},
     .status = 5,
     .err = "Error: invalid printer name at rc-file !!\n",
     .rc = "[" + std::string(32, 'h') + "]\n"},
    {.name = "OptionWithoutValue", .args = {"-md"}, .status = 2, .err = "Error: invalid option !!\n"},
    {.name = "EvenArgumentCount",
     .args = {"-md", "Plain", "-duplex"},
     .status = 2,
     .err = "Error: invalid option !!\n"},
    {.name = "UnknownOption", .args = {"-foo", "bar"}, .status = 2, .err = "Error: -foo bar :invalid option !!\n"},
    {.name = "UnknownValue", .args = {"-md", "Foo"}, .status = 2, .err = "Error: -md Foo :invalid option !!\n"},
    {.name = "ValueInWrongCase",
     .args = {"-md", "inkjet"},
     .status = 2,
     .err = "Error: -md inkjet :invalid option !!\n"},
    {.name = "ValueIsRcFile",
     .args = {"-md", "-rcfile"},
     .status = 2,
     .err = "Error: -md -rcfile :invalid option !!\n"},
    {.name = "ChoiceNotPermitted",
     .args = {"-md", "Glossy"},
     .status = 11,
     .err = "Error: -md Glossy :prohibited item is selected !!\n"},
    {.name = "ChoiceWithdrawnFromPrePermitted",
     .args = {"-duplex", "DuplexTumble"},
     .status = 11,
     .err = "Error: -duplex DuplexTumble :prohibited item is selected !!\n",
     .func = "[SelectionItem]\nDuplex={None}\n"},
    {.name = "NotPermittedWithoutSection",
     .args = {"-feed", "Tray1"},
     .status = 11,
     .err = "Error: -feed Tray1 :prohibited item is selected !!\n",
     .func = "[SelectionItem ]x\nPaperSource={Tray1}\n"},
    {.name = "OutOfRange", .args = {"-cont", "11"}, .status = 12, .err = "Error: -cont 11 :out of setting range !!\n"},
    {.name = "OnlyZeroWithoutRange",
     .args = {"-red", "1"},
     .status = 12,
     .err = "Error: -red 1 :out of setting range !!\n"},
    {.name = "LaterPairFails",
     .args = {"-md", "Inkjet", "-duplex", "DuplexTumble", "-brit", "21"},
     .status = 12,
     .err = "Error: -brit 21 :out of setting range !!\n"},
    {.name = "TwoRcFilePairs",
     .args = {"-rcfile", "{rc}", "-rcfile", "{scratch}/second"},
     .status = 2,
     .err = "Error: -rcfile {scratch}/second :invalid option !!\n"},
    // The second pair in a row is a setting: its path is never opened.
    {.name = "TwoRcFilePairsSecondNeverOpened",
     .args = {"-rcfile", "{rc}", "-rcfile", "{scratch}/none"},
     .status = 2,
     .err = "Error: -rcfile {scratch}/none :invalid option !!\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Gives names such as Rows/Failures.ReportsAndLeavesTheFileUntouched/NoMarker, which can be used
// in a test filter, in place of a row number.
std::string CaseName(const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Rows, Failures, ::testing::ValuesIn(kFailures), CaseName);

}  // namespace

namespace {

// The files a run opens, renames, creates or removes, as strace sees them.
std::vector<std::string> FilesTouched(const ScratchModel& model, const std::vector<std::string>& args, int status) {
    // Kept in the scratch directory, because in the model's own directory it would count as a
    // leftover.
    const std::string log = model.Scratch() / "strace.log";
    const ovtest::RunResult r = model.Run(
        args, {.prefix = {"strace", "-f", "-qq", "-s", "65536", "-o", log, "-e", "trace=%file", "-e", "signal=none"}});
    // strace passes on the exit status of the program it traces, so this is the tool's own status.
    EXPECT_EQ(r.status, status) << r.err;
    std::vector<std::string> paths;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        // This line quotes the program path and the arguments, which would be mistaken for files
        // the run touched.
        if (line.find("execve(") != std::string::npos) continue;
        // Renames name two paths; every other call one, the first.
        std::size_t q = line.find('"');
        // For rename("a", "b") the first pass takes a and moves q to the quote that opens b, and
        // the second takes b. A line without a quoted path yields nothing.
        for (int n = line.find("rename") != std::string::npos ? 2 : 1; n > 0 && q != std::string::npos; --n) {
            const std::size_t end = line.find('"', q + 1);
            const std::string path = line.substr(q + 1, end - q - 1);
            // Has to come before the filter below, whose continue would otherwise look at the same
            // path again.
            q = line.find('"', end + 1);
            // Start-up of the C library, and a sanitizer build's libraries.
            if (path.empty() || path.rfind("/lib", 0) == 0 || path.rfind("/usr/lib", 0) == 0 ||
                path.rfind("/etc/ld.so", 0) == 0 || path.rfind("/proc/", 0) == 0 || path.rfind("/sys/", 0) == 0)
                continue;
            paths.push_back(path);
        }
    }
    return paths;
}

TEST_F(E2E, RunTouchesOnlyItsOwnFiles) {
    // Tracing may be refused, as in some containers, or strace may not be installed; a trial run
    // on a trivial program finds out.
    if (ovtest::Run("strace", {"-o", "/dev/null", "true"}).status != 0) GTEST_SKIP() << "strace cannot trace here";
    // A capability file that reaches every trace point of the loader.
    model.WriteFunc("[SelectionItem]\nMedia={Plain}\nBrightness=x\nContrast={x}\nRedKey={\"1~2\"}\n");
    const std::string rc = model.RcPath();
    // The unknown option makes this run fail, so the list of allowed paths has no scratch file: a
    // refused run must not even begin a new settings file.
    for (const std::string& path : FilesTouched(model, {"-md", "Plain", "-red", "1", "-nosuch", "x"}, 2)) {
        EXPECT_TRUE(path == model.FuncPath() || path == rc || path == model.Dir()) << path;
    }
    for (const std::string& path : FilesTouched(model, {"-md", "Plain", "-red", "1"}, 0)) {
        // The marker .ovprintconf-new. has 17 characters, and 23 - 17 leaves a suffix of exactly
        // 6. A change to the tool's temporary name has to be followed here.
        const bool scratch = path.starts_with(rc + ".ovprintconf-new.") && path.size() == rc.size() + 23;
        EXPECT_TRUE(path == model.FuncPath() || path == rc || scratch || path == model.Dir()) << path;
    }
}

}  // namespace
