// The modes chosen by a first argument that begins with "--", end to end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ov_version.h"  // the version the build configured
#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/run.h"

namespace fs = std::filesystem;
using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;
using Json = nlohmann::json;

namespace {

// GoogleTest builds a new fixture object for each test, so no test sees a file another one
// changed. The settings file differs from the defaults on purpose: Media is Inkjet where the
// default is PlainDuplex, and Brightness is -5 where it is 0, so a mode that printed defaults
// instead of stored values would fail.
class Modes : public ::testing::Test {
protected:
    void SetUp() override {
        model.WriteFunc(ovtest::SmallFunc());
        model.WriteRc(DefaultRc(model.Name(), {"Media=Inkjet", "Brightness=-5", "Log=ON"}));
    }
    ScratchModel model;
};

// The program is run under two names, one that carries a model and one that carries none. Both
// must answer the same way, which proves that the two modes are handled before the model's name or
// its files matter.
TEST_F(Modes, HelpAndVersionReadNoFileAndNeedNoPrinter) {
    ScratchModel none;  // no capability file, no settings file
    const std::string bare = none.Scratch() / "printconf";
    fs::create_symlink(ovtest::ToolBinary(), bare);
    // The first name has no files behind it, the second not even a model. If either word were
    // checked after the name is taken apart or the capability file is opened, one of the two
    // rounds would end with an error status instead of 0.
    for (const std::string& program : {none.Program(), bare}) {
        SCOPED_TRACE(program);
        const RunResult help = ovtest::Run(program, {"--help"});
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.err, "");
        for (const char* word : {"--show", "--get OPTION", "--json", "--dry-run", "--version", "-rcfile PATH",
                                 "without arguments", "ovprintconf(1)"})
            EXPECT_NE(help.out.find(word), std::string::npos) << word;
        const RunResult version = ovtest::Run(program, {"--version"});
        EXPECT_EQ(version.status, 0);
        EXPECT_EQ(version.out, "ovprintconf " OVPRINTCONF_VERSION "\ndriver root: " + ovtest::DriverRoot() + "\n");
        // Like every other mode, they refuse what they do not take.
        for (const char* word : {"--help", "--version"}) {
            const RunResult extra = ovtest::Run(program, {word, "extra"});
            EXPECT_EQ(extra.status, 2);
            EXPECT_EQ(extra.out, "");
            EXPECT_EQ(extra.err, "Error: invalid option !!\n");
        }
    }
}

// The whole output is compared, so the order of the options, the asterisk on the current choice
// and both marks are fixed here. A choice is shown if it is permitted or current: -md leaves
// PlainDuplex out because the capability file refuses it and the file holds Inkjet, while -pt
// shows A3 alone because it is current. A number without a range in the capability file gets 0..0.
// A new option or choice in the table needs a change here.
TEST_F(Modes, ShowListsCurrentValuesPermittedChoicesAndRanges) {
    const RunResult r = model.Run({"--show"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Choices the capability file refuses are left out, unless current.
    EXPECT_EQ(r.out,
              "-md/Media: Plain *Inkjet Glossy\n"
              "-reso/BResolution: *PlainNormal(not permitted)\n"
              "-bidir/BiDirPrint: *ON(not permitted)\n"
              "-pt/PaperType: *A3(not permitted)\n"
              "-thick/PaperThick: *Regular(not permitted)\n"
              "-feed/PaperSource: *AutoSelect Tray1 Tray2\n"
              "-corm/ColorOrMono: *Mono(not permitted)\n"
              "-cm/ColorMatch: *Natural(not permitted)\n"
              "-jpeg/JpegPrinting: *Recommended(not permitted)\n"
              "-ht/HalfTone: *Diffusion(not permitted)\n"
              "-ce/ColorEnhance: *OFF(not permitted)\n"
              "-sd/SlowDrying: *OFF(not permitted)\n"
              "-vlother/OVVertLineAlignOther: *OFF(not permitted)\n"
              "-vla4letter/OVVertLineAlignA4Letter: *OFF(not permitted)\n"
              "-vla3b4ledger/OVVertLineAlignA3B4Ledger: *OFF(not permitted)\n"
              "-mirro/OVMirror: *OFF(not permitted)\n"
              "-duplex/Duplex: *None DuplexNoTumble DuplexTumble\n"
              "-duplexmode/OVDuplexMode: *Normal Duplex1 Duplex2\n"
              "-gdx/OVReduceSmudgeDx: *OFF LOW HIGH\n"
              "-gsx/OVReduceSmudgeSx: *OFF LOW HIGH\n"
              "-ggp/OVReduceSmudgeGP: *OFF(not permitted)\n"
              "-brit/Brightness: -5 (range -20..20)\n"
              "-cont/Contrast: 0 (range 0..0)\n"
              "-red/RedKey: 0 (range 0..0)\n"
              "-green/GreenKey: 0 (range 0..0)\n"
              "-blue/BlueKey: 0 (range 0..0)\n"
              "-log/Log: *ON(not permitted)\n");
}

// The tk104 hides -feed altogether, the tk207 hides just Tray2. The PaperSource line is put after
// the permissive text and the later line counts, so it withdraws exactly what the model hides;
// left out, the permission would bring the hidden choices back into view.
TEST_F(Modes, ShowHidesWhatTheModelHidesOneLinePerOption) {
    for (const char* name : {"tk104", "tk207"}) {
        const bool noFeed = std::string(name) == "tk104";
        ScratchModel tk(name);
        // Every choice permitted but what the model hides.
        tk.WriteFunc(ovtest::PermitAllFunc() +
                     (noFeed ? "PaperSource={}\n" : "PaperSource={AutoSelect,Tray1,MPTray}\n"));
        // The header names another model: the lists follow the program's.
        tk.WriteRc(DefaultRc(noFeed ? "tk201" : "tk101"));
        // A failed ASSERT ends the whole test, so the second model is not tried after it. That is
        // wanted here, because the code below indexes into the output.
        const RunResult r = tk.Run({"--show"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out.find("-feed/"), noFeed ? std::string::npos : r.out.find("-feed/PaperSource: *AutoSelect"));
        EXPECT_EQ(r.out.find("Tray2"), std::string::npos);
        // Every option on a line of its own, however long, so that grep
        // finds the current value beside its option.
        std::vector<std::string> entries;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // A blank line fails here cleanly: index 0 of an empty std::string is a null
            // character, not an access out of bounds.
            ASSERT_EQ(line[0], '-') << line;
            entries.push_back(line);
        }
        // The table has 27 options. The tk104 loses -feed and shows 26; the tk207 loses a choice
        // but no option and keeps 27.
        EXPECT_EQ(entries.size(), noFeed ? 26u : 27u);
        // Searching backwards from position 0 can match at the start alone, so this is a test for
        // a prefix. Index 3 holds for both models, because the option the tk104 drops stands at
        // index 5, after it.
        ASSERT_EQ(entries[3].rfind("-pt/PaperType: *A3 ", 0), 0u);
        // Counting words counts choices just because all of them are permitted here: the asterisk
        // is joined to its word, but a "(not permitted)" mark would add a second word and spoil
        // the 42.
        std::istringstream words(entries[3].substr(entries[3].find(':') + 1));
        int count = 0;
        for (std::string word; words >> word;) ++count;
        EXPECT_EQ(count, 42);
    }
}

// Three kinds of stored value that differ from what a person would expect: one the tool replaces
// (Folio gives PlainDuplex), one it keeps but marks (Tray2), and one it reads in part (12abc gives
// 12). The same file goes through --show, --json and --get, so the three modes cannot drift apart.
TEST_F(Modes, ReadingModesTellTheWholeTruthAboutTheCurrentValue) {
    // The tk201 hides Tray2 and its capability file does not permit it, yet
    // the file holds it (another program wrote it); Media names no choice,
    // Brightness is no clean number.
    ScratchModel tk("tk201");
    tk.WriteFunc(ovtest::PermitAllFunc() + "PaperSource={AutoSelect,Tray1,MPTray}\n");
    tk.WriteRc(DefaultRc("tk201", {"Media=Folio", "PaperSource=Tray2", "Brightness=12abc"}));
    const RunResult show = tk.Run({"--show"});
    ASSERT_EQ(show.status, 0) << show.err;
    // The line breaks at both ends tie a pattern to a whole line. The output gets one put in
    // front, because -md is its first line and has none before it.
    for (const char* line : {"\n-md/Media: *PlainDuplex Plain ",
                             "\n-feed/PaperSource: AutoSelect Tray1 *Tray2(not permitted)(hidden) MPTray\n",
                             "\n-brit/Brightness: 12 (range -100..100) (file: 12abc)\n"})
        EXPECT_NE(("\n" + show.out).find(line), std::string::npos) << line << show.out;
    EXPECT_NE(show.out.find(" GlossyVolumeUp (file: Folio)\n"), std::string::npos) << show.out;

    const Json doc = Json::parse(tk.Run({"--json"}).out);
    // Positions in the options array equal positions in the built-in table as long as the model
    // leaves no option out: 0 is Media, 1 BResolution, 5 PaperSource and 21 Brightness. With an
    // option hidden, those after it move up by one.
    const Json& media = doc.at("options").at(0);
    EXPECT_EQ(media.at("value"), "PlainDuplex");
    EXPECT_EQ(media.at("stored"), "Folio");
    // The members value_hidden and stored appear just where they have something to say, so a
    // reader of the document must test for their presence. PlainDuplex is not hidden and has no
    // value_hidden; Tray2 is read as it is stored and has no stored.
    EXPECT_FALSE(media.contains("value_hidden"));
    const Json& feed = doc.at("options").at(5);
    EXPECT_EQ(feed.at("value"), "Tray2");
    EXPECT_EQ(feed.at("value_hidden"), true);
    EXPECT_EQ(feed.at("value_permitted"), false);
    EXPECT_FALSE(feed.contains("stored"));
    EXPECT_EQ(doc.at("options").at(21).at("stored"), "12abc");
    EXPECT_FALSE(doc.at("options").at(1).contains("stored"));  // a key the file lacks says nothing

    // --get prints the value in force; a person is told the file says otherwise.
    const RunResult piped = tk.Run({"--get", "Media"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "PlainDuplex\n");
    EXPECT_EQ(piped.err, "");
    // The hint depends on standard error being a terminal. Standard output is the same in both
    // runs, so a script that captures the value is not disturbed.
    const RunResult shown = tk.Run({"--get", "Media"}, {.stderrTerminal = true});
    EXPECT_EQ(shown.out, "PlainDuplex\n");
    EXPECT_EQ(shown.err, "hint: the file says Folio, which the tool does not take; it uses and writes PlainDuplex\n");
    // A value the model would refuse is the value in force too; a person is told.
    EXPECT_EQ(tk.Run({"--get", "-feed"}, {.stderrTerminal = true}).err,
              "hint: Tray2 is not permitted: the tk201 permits -feed AutoSelect Tray1 MPTray\n");
}

// The five stored numbers are the two bounds, the values one step past them, and one far outside.
// For 21 the line reads "21(not permitted) (range -20..20)", for 20 it reads "20 (range -20..20)".
// The number is shown as stored and is not pulled back into the range.
TEST_F(Modes, StoredValuesTheModelWouldRefuseAreMarkedInEveryReadingMode) {
    // Another program wrote numbers outside the range (-20..20) and a choice
    // the capability file does not permit: every reading mode says "not
    // permitted" of each, and of nothing else. The bounds themselves are
    // permitted.
    struct Case {
        std::string stored;
        bool permitted;
    };
    // The two lines at the end narrow the permissive text for Media and Brightness alone. All
    // other options stay permitted, which the last check of each round relies on when it looks for
    // no mark at all.
    model.WriteFunc(ovtest::PermitAllFunc() + "Media={Plain,Inkjet,Glossy}\nBrightness={\"-20~20\"}\n");
    for (const Case& c :
         {Case{"80", false}, Case{"21", false}, Case{"-21", false}, Case{"20", true}, Case{"-20", true}}) {
        SCOPED_TRACE(c.stored);
        // The file is written anew in each round, because the run with --report and -brit 5 near
        // the end of the round really changes it.
        model.WriteRc(DefaultRc(model.Name(), {"Media=PlainDuplex", "Brightness=" + c.stored}));
        const std::string mark = c.permitted ? "" : "(not permitted)";
        const std::string show = "\n" + model.Run({"--show"}).out;
        EXPECT_NE(show.find("\n-brit/Brightness: " + c.stored + mark + " (range -20..20)\n"), std::string::npos)
            << show;
        EXPECT_NE(show.find("\n-md/Media: *PlainDuplex(not permitted) Plain Inkjet Glossy\n"), std::string::npos);
        EXPECT_NE(show.find("\n-cont/Contrast: 0 (range -100..100)\n"), std::string::npos);

        const Json doc = Json::parse(model.Run({"--json"}).out);
        // The document holds the value as a number, so the stored text is converted before the
        // comparison. The --report entries below hold it as text.
        EXPECT_EQ(doc.at("options").at(21).at("value"), std::stoi(c.stored));
        EXPECT_EQ(doc.at("options").at(21).at("value_permitted"), c.permitted);
        EXPECT_EQ(doc.at("options").at(0).at("value_permitted"), false);
        EXPECT_EQ(doc.at("options").at(22).at("value_permitted"), true);

        // --get prints the value for a script alone; a person is told.
        const RunResult get = model.Run({"--get", "-brit"}, {.stderrTerminal = true});
        EXPECT_EQ(get.status, 0);
        EXPECT_EQ(get.out, c.stored + "\n");
        EXPECT_EQ(
            get.err,
            c.permitted ? "" : "hint: " + c.stored + " is not permitted: -brit takes a whole number from -20 to 20\n");
        EXPECT_EQ(model.Run({"--get", "-brit"}).err, "");
        EXPECT_EQ(model.Run({"--get", "Media"}, {.stderrTerminal = true}).err,
                  "hint: PlainDuplex is not permitted: the " + model.Name() + " permits -md Plain Inkjet Glossy\n");

        // --report tells what the file holds afterwards that the model
        // would refuse: the number a change left alone, not the choice it
        // replaced.
        const RunResult report = model.Run({"--dry-run", "--report", "-md", "Inkjet"});
        ASSERT_EQ(report.status, 0) << report.err;
        Json expected = Json::array();
        // Media is absent from the expected list although PlainDuplex is stored, since the same
        // run replaces it with Inkjet. With 80 stored the list has one entry, -brit with the value
        // "80"; with 20 it is empty. The braces make an object, because a list of pairs that begin
        // with strings becomes one in nlohmann's library.
        if (!c.permitted) expected.push_back({{"option", "-brit"}, {"key", "Brightness"}, {"value", c.stored}});
        EXPECT_EQ(Json::parse(report.out).at("not_permitted"), expected);
        // A change to a permitted value leaves nothing to mark there.
        const RunResult fixed = model.Run({"--report", "-md", "Inkjet", "-brit", "5"});
        ASSERT_EQ(fixed.status, 0) << fixed.err;
        EXPECT_EQ(Json::parse(fixed.out).at("not_permitted"), Json::array());
        // The search covers all options, not just the two that were changed, so a mark left on any
        // line fails it.
        EXPECT_EQ(model.Run({"--show"}).out.find("(not permitted)"), std::string::npos);
    }
}

// An option can be named by its word (-brit) or by its key (Brightness), and keys are matched by
// case, so "media" is refused. Refusals put nothing on standard output, so a script that captures
// it gets an empty string and not an error text.
TEST_F(Modes, GetPrintsOneValue) {
    const std::string other = model.Scratch() / "other";
    ovtest::WriteFile(other, DefaultRc("other", {"Media=Glossy", "Brightness=7"}));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out, err;
    };
    for (const Case& c : {
             // The rows for refusals show how the message picks its subject. An unknown name is
             // quoted alone, words left over after the name are quoted as a pair ("-brit 5"), and
             // a command line that ends too early, such as -rcfile without its path, gets the bare
             // message.
             Case{{"--get", "-md"}, 0, "Inkjet\n", ""},
             Case{{"--get", "-brit"}, 0, "-5\n", ""},
             Case{{"--get", "-log"}, 0, "ON\n", ""},
             Case{{"--get", "-md", "-rcfile", other}, 0, "Glossy\n", ""},
             Case{{"--get", "-brit", "-rcfile", other}, 0, "7\n", ""},
             Case{{"--get", "-nosuch"}, 2, "", "Error: -nosuch :invalid option !!\n"},
             Case{{"--get", "-rcfile"}, 2, "", "Error: -rcfile :invalid option !!\n"},
             Case{{"--get", "Media"}, 0, "Inkjet\n", ""},
             Case{{"--get", "Brightness", "-rcfile", other}, 0, "7\n", ""},
             Case{{"--get", "media"}, 2, "", "Error: media :invalid option !!\n"},
             Case{{"--get"}, 2, "", "Error: invalid option !!\n"},
             Case{{"--get", "-md", "-rcfile"}, 2, "", "Error: invalid option !!\n"},
             Case{{"--get", "-md", "-brit", "5"}, 2, "", "Error: -brit 5 :invalid option !!\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const RunResult r = model.Run(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
}

// Each mode goes through four failures: an entry before the header (5), no settings file (1), no
// capability file (1) and a model name that is too long (8). Scripts can then treat the statuses
// alike whichever mode they use.
TEST_F(Modes, ReadingModesReportFileErrorsAsAnUpdateDoes) {
    const std::vector<std::vector<std::string>> modes = {{"--show"}, {"--get", "-md"}, {"--json"}, {"--dry-run"}};
    for (const auto& args : modes) {
        SCOPED_TRACE(args[0]);
        model.WriteRc("Media=Plain\n");  // an entry before the header
        RunResult r = model.Run(args);
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.err, "Error: invalid printer name at rc-file !!\n");
        EXPECT_EQ(r.out, "");
        ::unlink(model.RcPath().c_str());
        r = model.Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
        // This model has neither file, and the message names the capability file. That fixes the
        // order of reading: the capability file comes before the settings file.
        ScratchModel noFunc;
        r = noFunc.Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: " + noFunc.FuncPath() + " :cannot open file !!\n");
        // The model is taken from the name the program is started by, so a link with 32 characters
        // after the prefix is enough to provoke the error.
        const std::string longName = model.Scratch() / ("ovprintconf_" + std::string(32, 'n'));
        fs::create_symlink(ovtest::ToolBinary(), longName);
        r = ovtest::Run(longName, args);
        EXPECT_EQ(r.status, 8);
        // The next round makes a link of the same name, and create_symlink throws if the path
        // exists.
        fs::remove(longName);
        model.WriteRc(DefaultRc(model.Name()));
    }
}

TEST_F(Modes, ReadingModesTakeNoLockAndWriteNothing) {
    const std::string before = model.ReadRc();
    // Equal text would not reveal a run that wrote the same bytes into a new file and renamed it
    // into place. The inode number does.
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    // A flock lock belongs to the open file description, so the one taken here stands against any
    // the tool asks for through its own open. A failed open gives -1, which makes flock fail as
    // well, so the check below covers both calls.
    const int fd = ::open(model.RcPath().c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    const std::vector<std::vector<std::string>> modes = {
        {"--show"}, {"--get", "-md"}, {"--json"}, {"--dry-run", "-md", "Plain"}};
    for (const auto& args : modes) {
        SCOPED_TRACE(args[0]);
        // The lock is held for good: a mode that waited for it would end 13.
        const RunResult r = model.Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    ::close(fd);
    EXPECT_EQ(model.ReadRc(), before);
    EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

// Each row is run twice on the same file, first with --dry-run and then for real. The first run
// must leave the file alone, the second must end with the same status and change the file exactly
// when the first one printed something.
TEST_F(Modes, DryRunSaysWhatWouldChangeAndWritesNothing) {
    struct Case {
        std::string rc;  // the settings file before
        std::vector<std::string> pairs;
        int status;
        std::string out, err;
    };
    const std::string name = model.Name();
    const std::string current = DefaultRc(name, {"Media=Inkjet", "Brightness=-5", "Log=ON"});
    for (const Case& c : {
             // Changes are listed in the order of the settings file, not of the arguments: -md,
             // -brit, -duplex gives Media, Duplex, Brightness. Further down, Folio becomes
             // PlainDuplex with status 0 although -md PlainDuplex is refused with 11: the
             // capability file is held against what the user asks for, not against the default
             // that replaces an unreadable value.
             Case{current,
                  {"-md", "Plain", "-brit", "20", "-duplex", "DuplexTumble"},
                  0,
                  "Media: Inkjet -> Plain\nDuplex: None -> DuplexTumble\nBrightness: -5 -> 20\n",
                  ""},
             Case{current, {"-md", "Inkjet"}, 0, "", ""},
             Case{current, {}, 0, "", ""},
             Case{"# by hand\n" + ovtest::ReplaceAll(current, {{"Media=", "Media = "}, {"\n", "\r\n"}}),
                  {"-md", "Inkjet"},
                  0,
                  "No setting changes; " + model.RcPath() + " would only be normalised\n",
                  ""},
             // A stored value that names no choice, and keys the file lacks.
             Case{ovtest::ReplaceAll(current, {{"Media=Inkjet\n", "Media=Folio\n"},
                                               {"OVResolution=600\nBResolution=PlainNormal\n", ""}}),
                  {"-brit", "-5"},
                  0,
                  "Media: Folio -> PlainDuplex\nOVResolution: (missing) -> 600\nBResolution: (missing) -> "
                  "PlainNormal\n",
                  ""},
             Case{current, {"-md", "PlainDuplex"}, 11, "", "Error: -md PlainDuplex :prohibited item is selected !!\n"},
             Case{current, {"-brit", "21"}, 12, "", "Error: -brit 21 :out of setting range !!\n"},
             Case{current, {"-brit", "5x"}, 2, "", "Error: -brit 5x :invalid option !!\n"},
             Case{current, {"-md"}, 2, "", "Error: invalid option !!\n"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.pairs));
        // The real run at the end of a round may have changed the file, so each row starts by
        // writing its own.
        model.WriteRc(c.rc);
        const ino_t inode = ovtest::InodeOf(model.RcPath());
        std::vector<std::string> args{"--dry-run"};
        args.insert(args.end(), c.pairs.begin(), c.pairs.end());
        const RunResult r = model.Run(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(model.ReadRc(), c.rc);
        EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        // The real run agrees: it changes the file exactly when told so.
        std::vector<std::string> real = c.pairs;
        // Without arguments the tool prints its listing and updates nothing. Naming the file is
        // the way to ask for an update that sets no option, which is what a bare --dry-run
        // foretells.
        if (real.empty()) real = {"-rcfile", model.RcPath()};
        const RunResult update = model.Run(real);
        EXPECT_EQ(update.status, c.status);
        if (c.status == 0) {
            // The row with blanks around "=" and CR-LF line ends is why the output and not the
            // list of changes decides: no setting changes, yet the file is rewritten, and the dry
            // run says so.
            EXPECT_EQ(model.ReadRc() == c.rc, c.out.empty());
        }
    }
}

// The pairs apply to the named file, while the permission for Glossy still comes from the
// capability file of the program's own model.
TEST_F(Modes, DryRunWithRcFile) {
    const std::string other = model.Scratch() / "other";
    ovtest::WriteFile(other, DefaultRc("other"));
    const RunResult r = model.Run({"--dry-run", "-rcfile", other, "-md", "Glossy"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Media: PlainDuplex -> Glossy\n");
    EXPECT_EQ(ReadFile(other), DefaultRc("other"));
}

// A mode is chosen by the first argument. In any later place its word is read as an option with a
// value, so "--show x" is an unknown pair. A lone unknown word has no value to pair with and gets
// the message without a subject.
TEST_F(Modes, UnknownDoubleDashWordIsAnOption) {
    RunResult r = model.Run({"--xyz"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: invalid option !!\n");
    r = model.Run({"--xyz", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: --xyz 1 :invalid option !!\n");
    r = model.Run({"-md", "Plain", "--show", "x"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: --show x :invalid option !!\n");
    // The command line "-md Plain --show x" begins with a valid pair. That the file still holds
    // Inkjet shows that a command line is accepted as a whole or not at all.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet", "Brightness=-5", "Log=ON"}));
}

// The JSON document against the table, the capability file and the
// settings file.
void CheckDocument(const Json& doc, const std::string& printer, const std::string& rcPath, const std::string& func) {
    EXPECT_EQ(doc.at("printer"), printer);
    EXPECT_EQ(doc.at("settings_file"), rcPath);
    EXPECT_EQ(doc.at("capability_file"), func);
    const Json& options = doc.at("options");
    // A failed ASSERT leaves this function but not the test that called it. It is enough to keep
    // the loop below from asking for elements that are not there.
    ASSERT_EQ(options.size(), 27u);
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        // The table is the one linked into the test program. The tool runs as a process of its
        // own, so its work on its copy of the table does not show here.
        const RcParam& p = g_RcInfo.pParams[i];
        const Json& o = options.at(static_cast<std::size_t>(i));
        SCOPED_TRACE(p.pszName);
        EXPECT_EQ(o.at("option"), p.pszOption);
        EXPECT_EQ(o.at("key"), p.pszName);
        // A count of zero choices marks a number. Index 21 is Brightness, with the range -20..20
        // and the value -5; the other numbers have no range in the capability file and must show 0
        // for minimum, maximum and value.
        if (p.nCount == 0) {
            EXPECT_EQ(o.at("default"), 0);
            EXPECT_EQ(o.at("kind"), "number");
            EXPECT_EQ(o.at("min"), i == 21 ? -20 : 0);
            EXPECT_EQ(o.at("max"), i == 21 ? 20 : 0);
            EXPECT_EQ(o.at("value"), i == 21 ? -5 : 0);
            EXPECT_EQ(o.at("value_permitted"), true);
            continue;
        }
        EXPECT_EQ(o.at("kind"), "selection");
        // This process's record holds the built-in defaults.
        EXPECT_EQ(o.at("default"), p.ppszValue[p.nIndex]);
        const Json& choices = o.at("choices");
        ASSERT_EQ(choices.size(), static_cast<std::size_t>(p.nCount));
        for (int j = 0; j < p.nCount; ++j) {
            const Json& c = choices.at(static_cast<std::size_t>(j));
            EXPECT_EQ(c.at("value"), p.ppszValue[j]);
            EXPECT_EQ(c.at("display"), p.ppszDisplay[j]);
            const std::string value = p.ppszValue[j];
            // Indices 16 to 19 are Duplex, OVDuplexMode, OVReduceSmudgeDx and OVReduceSmudgeSx,
            // whose choices are permitted without a line in the capability file. Apart from them,
            // just Media (0) and PaperSource (5) have permitted choices, so a caller has to use
            // the small capability file.
            bool permitted = i >= 16 && i <= 19;  // pre-permitted
            if (i == 0) permitted = value == "Plain" || value == "Inkjet" || value == "Glossy";
            if (i == 5) permitted = value == "AutoSelect" || value == "Tray1" || value == "Tray2";
            EXPECT_EQ(c.at("permitted"), permitted) << value;
            // The verdict on the current value has to agree with the verdict on the same value in
            // the list of choices.
            if (o.at("value") == value) {
                EXPECT_EQ(o.at("value_permitted"), permitted);
            }
        }
    }
    // These fixed values bind the caller: its settings file must hold Media=Inkjet, Brightness=-5
    // and Log=ON, and leave PaperType at A3, by saying so or by saying nothing.
    EXPECT_EQ(options.at(0).at("value"), "Inkjet");
    EXPECT_EQ(options.at(26).at("value"), "ON");
    EXPECT_EQ(options.at(3).at("value"), "A3");
}

TEST_F(Modes, JsonDescribesEveryOption) {
    const RunResult r = model.Run({"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    EXPECT_EQ(doc.at("model"), model.Name());
    EXPECT_EQ(doc.at("version"), OVPRINTCONF_VERSION);  // as --version says it
    // Every word with a meaning of its own, which no program may pass as a setting.
    for (const char* word : {"-rcfile", "--reset", "--report", "--dry-run", "--hints", "--get", "--complete"}) {
        EXPECT_NE(std::find(doc.at("command_words").begin(), doc.at("command_words").end(), word),
                  doc.at("command_words").end())
            << word;
    }
    CheckDocument(doc, model.Name(), model.RcPath(), model.FuncPath());

    // The lists hide what the listing hides, for the program's model, where
    // the capability file does not permit it.
    const std::string noTray2 = ovtest::SmallFunc() + "PaperSource={AutoSelect,Tray1}\n";
    ScratchModel tk("tk203");
    tk.WriteFunc(noTray2);
    tk.WriteRc(DefaultRc("tk101"));  // the header names a printer of the first list
    const Json other = Json::parse(tk.Run({"--json"}).out);
    EXPECT_EQ(other.at("printer"), "tk101");
    EXPECT_EQ(other.at("model"), "tk203");
    EXPECT_EQ(other.at("capability_file"), tk.FuncPath());
    const Json& source = other.at("options").at(5);
    EXPECT_EQ(source.at("key"), "PaperSource");
    // PaperSource has four choices, and Tray2 is dropped because the tk203 hides it. MPTray stays
    // although it is not permitted, since a choice is left out when it is both hidden and refused.
    // Had the header's tk101 decided, the whole option would be gone.
    EXPECT_EQ(source.at("choices").size(), 3u);
    ScratchModel tk101("tk101");
    tk101.WriteFunc(ovtest::SmallFunc() + "PaperSource={}\n");
    tk101.WriteRc(DefaultRc("tk101"));
    const Json noFeed = Json::parse(tk101.Run({"--json"}).out);
    EXPECT_EQ(noFeed.at("options").size(), 26u);
    // With PaperSource at index 5 left out, ColorOrMono moves from 6 to 5. A program that reads
    // the document has to look options up by key, not by position.
    EXPECT_EQ(noFeed.at("options").at(5).at("key"), "ColorOrMono");
    // What it hides it names, without its choices or value.
    EXPECT_EQ(noFeed.at("hidden_options"), (Json::array({{{"option", "-feed"}, {"key", "PaperSource"}}})));
    EXPECT_EQ(other.at("hidden_options"), Json::array());
}

TEST(HiddenOption, EveryModeRefusesWhatTheModelHidesAndTheDriverDoesNotPermit) {
    // The tk102 hides -feed and its capability file permits none of its
    // choices: the listing, --show and --json leave it out, and every mode
    // that names it refuses it as the update does.
    ScratchModel tk("tk102");
    tk.WriteFunc(ovtest::PermitAllFunc() + "PaperSource={}\n");
    tk.WriteRc(DefaultRc("tk102"));
    const std::string before = tk.ReadRc();
    // The rows reach the hidden option by its word, by its key, and through a plain update. The
    // ones that would write, --reset and the update, matter most, as the file is compared with its
    // first state further down.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--get", "-feed"},
                                                                                      {"--get", "PaperSource"},
                                                                                      {"--choices", "-feed"},
                                                                                      {"--reset", "PaperSource"},
                                                                                      {"-feed", "Tray1"}}) {
        SCOPED_TRACE(args.front() + " " + args.back());
        const RunResult r = tk.Run(args);
        EXPECT_EQ(r.status, ERR_PROHIBITED);
        // The second character tells a mode from an option. For "--get -feed" the message names
        // "-feed", because the mode is not part of the subject; for "-feed Tray1" it names the
        // whole pair.
        const std::string subject = args.front()[1] == '-' ? args.back() : args.front() + " " + args.back();
        EXPECT_EQ(r.err, "Error: " + subject + " :prohibited item is selected !!\n");
        EXPECT_EQ(r.out, "");
    }
    // The modes that take a name say that the model hides the option. The update below speaks of
    // permitted choices instead, so the two hints have different wording and are checked apart.
    for (const char* mode : {"--get", "--choices", "--reset"}) {
        const RunResult hinted = tk.Run({"--hints", mode, "-feed"});
        EXPECT_NE(hinted.err.find("hint: the tk102 hides -feed"), std::string::npos) << hinted.err;
    }
    EXPECT_NE(tk.Run({"--hints", "-feed", "Tray1"}).err.find("hint: the tk102 permits no choice of -feed"),
              std::string::npos);
    EXPECT_EQ(tk.ReadRc(), before);
    EXPECT_EQ(tk.Run({"--choices"}).out.find("-feed"), std::string::npos);
    EXPECT_EQ(tk.Run({"--show"}).out.find("-feed"), std::string::npos);
    EXPECT_EQ(tk.Run({}).out.find("-feed"), std::string::npos);
    // What it shows, every mode takes.
    EXPECT_EQ(tk.Run({"--get", "-md"}).out, "PlainDuplex\n");
}

TEST(HiddenOption, WhatTheCapabilityFilePermitsEveryModeShowsAndTakes) {
    // The capability file is what the driver's other programs obey: where it
    // permits what the lists hide, every mode but the listing (which shows
    // the built-in table) shows it, and what an update writes --get returns.
    ScratchModel tk("tk106");
    tk.WriteFunc(ovtest::PermitAllFunc());
    tk.WriteRc(DefaultRc("tk106"));
    ASSERT_EQ(tk.Run({"-feed", "Tray1"}).status, 0);
    // Comparing the whole file shows that the update touched no other key.
    EXPECT_EQ(tk.ReadRc(), DefaultRc("tk106", {"PaperSource=Tray1"}));
    EXPECT_EQ(tk.Run({"--get", "-feed"}).out, "Tray1\n");
    EXPECT_EQ(tk.Run({"--get", "PaperSource"}).out, "Tray1\n");
    EXPECT_EQ(tk.Run({"--choices", "-feed"}).out, "AutoSelect\nTray1\nTray2\nMPTray\n");
    EXPECT_NE(tk.Run({"--choices"}).out.find("-feed\n"), std::string::npos);
    EXPECT_NE(tk.Run({"--show"}).out.find("\n-feed/PaperSource: AutoSelect *Tray1 Tray2 MPTray\n"), std::string::npos);
    const Json doc = Json::parse(tk.Run({"--json"}).out);
    EXPECT_EQ(doc.at("options").at(5).at("value"), "Tray1");
    EXPECT_EQ(doc.at("hidden_options"), Json::array());
    // The listing without arguments follows the built-in table and does not consult the capability
    // file, so -feed stays out of it even though the other modes accept it.
    EXPECT_EQ(tk.Run({}).out.find("-feed"), std::string::npos);
    ASSERT_EQ(tk.Run({"--reset", "-feed"}).status, 0);
    EXPECT_EQ(tk.ReadRc(), DefaultRc("tk106"));

    // The tk205 hides Tray2: permitted, it is offered and taken too.
    ScratchModel tk205("tk205");
    tk205.WriteFunc(ovtest::SmallFunc());
    tk205.WriteRc(DefaultRc("tk205"));
    // MPTray is absent because the small capability file does not permit it; this model hides
    // Tray2, which that file does permit.
    EXPECT_EQ(tk205.Run({"--choices", "-feed"}).out, "AutoSelect\nTray1\nTray2\n");
    ASSERT_EQ(tk205.Run({"-feed", "Tray2"}).status, 0);
    EXPECT_EQ(tk205.Run({"--get", "-feed"}).out, "Tray2\n");
    EXPECT_NE(tk205.Run({"--show"}).out.find("-feed/PaperSource: AutoSelect Tray1 *Tray2\n"), std::string::npos);
    EXPECT_EQ(tk205.Run({}).out.find("Tray2"), std::string::npos);
}

TEST_F(Modes, JsonIsValidWhateverBytesTheNamesHold) {
    // Control characters, quotes, a backslash and invalid UTF-8 (a stray
    // continuation byte, a lone lead byte, an encoded surrogate, an
    // overlong form) in the printer name and the settings path.
    const std::string name = "j\x01\x1f\"\\\xff\x80q\xc3(";
    ScratchModel hostile(name);
    hostile.WriteFunc(ovtest::SmallFunc());
    // The model's own file is empty and has no header. The run still succeeds, because -rcfile
    // makes the tool read the other file instead.
    hostile.WriteRc("");
    const std::string path = hostile.Scratch() / "rc\t\x1b[31m\xed\xa0\x80\xc0\xaf\xe2\x82\xac";
    // Three keys are enough for the full check of the document: for the keys that are not there
    // the tool reports the defaults, and that is what the check expects of them.
    ovtest::WriteFile(path, "[" + name + "]\nMedia=Inkjet\nBrightness=-5\nLog=ON\n");
    const RunResult r = hostile.Run({"--json", "-rcfile", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // nlohmann's parser refuses control characters in strings and any
    // invalid UTF-8.
    Json doc;
    // The document is assigned to a variable declared outside, because the macro encloses its
    // statement in a block of its own.
    ASSERT_NO_THROW(doc = Json::parse(r.out)) << r.out;
    const std::string fffd = "\xef\xbf\xbd";
    // Each invalid byte becomes one U+FFFD. The lone lead byte 0xC3 is replaced by itself and the
    // "(" after it survives; a decoder that skipped the expected continuation byte would lose that
    // character.
    const std::string printer = "j\x01\x1f\"\\" + fffd + fffd + "q" + fffd + "(";
    // Five replacements stand for five bytes: three of the encoded surrogate (ED A0 80) and two of
    // the overlong form (C0 AF). The valid sequence E2 82 AC after them must come through
    // unchanged, which shows that decoding falls back into step.
    const std::string cleanPath =
        hostile.Scratch() / ("rc\t\x1b[31m" + fffd + fffd + fffd + fffd + fffd + "\xe2\x82\xac");
    // The capability file's path contains the model's name, so the same replacement has to be
    // applied to it.
    CheckDocument(doc, printer, cleanPath, ovtest::ReplaceAll(hostile.FuncPath(), {{name, printer}}));
    EXPECT_EQ(doc.at("model"), printer);
}

TEST_F(Modes, JsonEscapesDelAndC1AsItEscapesC0) {
    // A header with DEL, CSI (U+009B) and U+0080, and a stored value with
    // U+009F: none reaches a terminal raw through --json | cat.
    model.WriteRc(
        "[a\x7f"
        "b\xc2\x9b"
        "c\xc2\x80]\nMedia=x\xc2\x9f\nLog=ON\n");
    const RunResult r = model.Run({"--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(R"("printer":"a\u007fb\u009bc\u0080")"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(R"("stored":"x\u009f")"), std::string::npos) << r.out;
    // A plain char may be signed, and 0xC2 would then be negative and fail the comparison with
    // 0x20; hence the cast. Line breaks are let through as layout between the members.
    for (const char c : r.out) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE((byte >= 0x20 && byte != 0x7f) || byte == '\n') << static_cast<int>(byte);
    }
    // The loop above cannot catch this one: in UTF-8, U+009B is the two bytes C2 9B, both of which
    // are above 0x7F and pass it.
    EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
    // Parsing the escapes must give the original characters back. The literals are split because a
    // hexadecimal escape takes in all hexadecimal digits that follow: "\x7f" joined to the "b"
    // would be read as one larger number.
    EXPECT_EQ(Json::parse(r.out).at("printer"),
              "a\x7f"
              "b\xc2\x9b"
              "c\xc2\x80");
}

// --choices: what an update takes, one per line, from the capability file
// alone; the settings file plays no part.
TEST_F(Modes, ChoicesListWhatAnUpdateTakes) {
    // With the file gone, a mode that opened it would end with status 1, as --show does.
    fs::remove(model.RcPath());
    const RunResult media = model.Run({"--choices", "Media"});
    EXPECT_EQ(media.status, 0) << media.err;
    EXPECT_EQ(media.out, "Plain\nInkjet\nGlossy\n");
    // The list is held against the tool itself: each choice printed above is passed to a real
    // update, which must accept it. The settings file exists just for that update and is removed
    // again, so that the --choices runs below also go without it.
    for (const std::string value : {"Plain", "Inkjet", "Glossy"}) {
        model.WriteRc(DefaultRc(model.Name()));
        EXPECT_EQ(model.Run({"-md", value}).status, 0) << value;
        fs::remove(model.RcPath());
    }
    const RunResult options = model.Run({"--choices"});
    EXPECT_EQ(options.status, 0);
    // One line per option, numbers included, since this model leaves none out.
    EXPECT_EQ(std::count(options.out.begin(), options.out.end(), '\n'), RC_PARAM_COUNT);
    EXPECT_EQ(options.out.substr(0, 4), "-md\n");
    const RunResult number = model.Run({"--choices", "-brit"});
    EXPECT_EQ(number.status, 0);
    EXPECT_EQ(number.out, "");  // a number has a range, not choices
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--choices", "-nosuch"}, {"--choices", "-md", "extra"}}) {
        const RunResult refused = model.Run(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("invalid option !!\n"), std::string::npos) << refused.err;
    }
}

class Reset : public ::testing::Test {
protected:
    void SetUp() override {
        // Media's default, PlainDuplex, is not permitted: --reset writes it
        // all the same.
        model.WriteFunc(ovtest::SmallFunc());
        model.WriteRc(changed);
    }
    ScratchModel model;
    // Members are initialised in the order of their declaration, and this one asks the model for
    // its name, so it has to stay below it. SetUp runs after both are built.
    const std::string changed = DefaultRc(model.Name(), {"Media=Glossy", "Brightness=-5", "Log=ON"});
};

// An option's word and a key can be mixed in one command. The dry run comes first and must leave
// the file alone, so the real run after it starts from the same state.
TEST_F(Reset, NamedOptionsAndKeysGoBackToTheirDefaults) {
    const RunResult dry = model.Run({"--dry-run", "--reset", "-md", "Brightness"});
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "Media: Glossy -> PlainDuplex\nBrightness: -5 -> 0\n");
    EXPECT_EQ(model.ReadRc(), changed);

    const RunResult r = model.Run({"--reset", "-md", "Brightness"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    // Log was not named and keeps ON, while the other two changed values are gone: a reset with
    // names does not spread to the rest.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Log=ON"}));
}

// Giving -rcfile alone names a file and no option, so all options of that file are reset while the
// model's own file stays as it was. The header "[other]" is kept.
TEST_F(Reset, EverythingWhenNothingIsNamedAndAnotherFileWithRcFile) {
    const std::string other = model.Scratch() / "other";
    ovtest::WriteFile(other, DefaultRc("other", {"Duplex=DuplexTumble"}));
    const RunResult one = model.Run({"--reset", "-rcfile", other});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadFile(other), DefaultRc("other"));
    EXPECT_EQ(model.ReadRc(), changed);
    const RunResult all = model.Run({"--reset"});
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
}

TEST_F(Reset, RefusalsChangeNothing) {
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    // The first row has a valid name before the invalid one. Media must still be Glossy
    // afterwards, so the names are all checked before anything is written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--reset", "-md", "nosuch"}, {"--reset", "-rcfile"}}) {
        const RunResult r = model.Run(args);
        EXPECT_EQ(r.status, 2);
    }
    EXPECT_EQ(model.ReadRc(), changed);
    EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
    // Under another run's lock, a reset waits and gives up as an update does.
    const int fd = ::open(model.RcPath().c_str(), O_RDONLY);
    // The test holds the lock until the tool has given up, so this run lasts as long as the tool
    // is willing to wait.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(model.Run({"--reset"}).status, ov::kExitSettingsBusy);
    ::close(fd);
    EXPECT_EQ(model.ReadRc(), changed);
}

// The stored value of each key as the tool reads it: the last line of the
// key after the header, blanks removed, one ending carriage return dropped.
std::map<std::string, std::string> StoredValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The carriage return goes before the blanks, and the order matters: in a line that ends
        // in a carriage return and then a space, the return is not the last character and stays
        // part of the value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::erase_if(line, [](char c) { return c == ' ' || c == '\t'; });
        // Blanks are already gone, so an indented comment or header is recognised too. The
        // function does not track where the header stands, which is enough for the generated
        // files, as they begin with it.
        if (line.empty() || line[0] == '#' || line[0] == '[') continue;
        const std::size_t eq = line.find('=');
        // A later line of the same key overwrites the earlier one, so the last one counts.
        // "Media=" is stored as an empty value, which is not the same as a key that is absent; the
        // expected output below tells the two apart.
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The expected output is not written down but worked out: the file is parsed before and after a
// real update, the differences are put into the format of --dry-run, and the text printed
// beforehand has to match.
TEST(DryRun, AgreesWithTheRealRunOnGeneratedFiles) {
    ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    const std::string name = model.Name();
    // The function is called on the spot so that the list can be const. Its first element is the
    // header line, which is why the loops over it start at 1.
    const std::vector<std::string> defaults = [&] {
        std::vector<std::string> lines;
        std::istringstream in(DefaultRc(name));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }();
    // The seed is fixed, and the standard defines the sequence of this generator, so a failure
    // comes back with the same files on the next run. An additional draw anywhere in the loop
    // changes everything generated after it.
    std::mt19937 random(20261217);
    // The remainder is used because the results of the standard distributions may differ from one
    // library to another.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const std::vector<std::string> oddValues = {"Folio", "", "inkjet", "ON", "007", "-3", "70000", "x"};
    // Twenty files of 28 lines, each line one of ten kinds: over five
    // hundred lines, in seconds even under the sanitizers.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // Keys left out, doubled, given odd values; comments, blanks and
        // CR-LF line endings.
        std::string text = "# generated\n[" + name + "]\n";
        for (std::size_t k = 1; k < defaults.size(); ++k) {
            const std::string key = defaults[k].substr(0, defaults[k].find('='));
            // 0 leaves the key out, 1 gives it an odd value, 2 puts blanks around the key and the
            // equals sign, 3 adds an earlier line of the key with Folio, 4 adds a comment that
            // holds the key; 5 to 9 write the default line as it is.
            const int what = pick(10);
            if (what == 0) continue;
            std::string value = defaults[k].substr(key.size() + 1);
            if (what == 1) value = oddValues[static_cast<std::size_t>(pick(static_cast<int>(oddValues.size())))];
            std::string line = what == 2 ? " " + key + " = " + value : key + "=" + value;
            // The Folio line comes before the normal one and must lose to it, so a key doubled in
            // this way may not appear among the changes.
            if (what == 3) text += key + "=" + oddValues[0] + "\n";  // an earlier line of the key
            if (what == 4) text += "# " + key + "\n";
            text += line + (pick(4) == 0 ? "\r\n" : "\n");
        }
        model.WriteRc(text);
        const RunResult dry = model.Run({"--dry-run"});
        ASSERT_EQ(dry.status, 0) << dry.err;
        // The update overwrites the file, so the dry run has to come before it. Given just
        // -rcfile, it sets no option and does what the bare --dry-run described.
        const RunResult real = model.Run({"-rcfile", model.RcPath()});
        ASSERT_EQ(real.status, 0) << real.err;
        const std::string written = model.ReadRc();
        const std::map<std::string, std::string> before = StoredValues(text);
        const std::map<std::string, std::string> after = StoredValues(written);

        std::string expected;
        for (std::size_t k = 1; k < defaults.size(); ++k) {
            const std::string key = defaults[k].substr(0, defaults[k].find('='));
            const auto it = before.find(key);
            // Every key of the default file has to be there after an update, since at() throws for
            // one that is not. Equal values are passed over even if their lines looked different,
            // so " Media = Plain" turned into "Media=Plain" is no change of a setting.
            if (it != before.end() && it->second == after.at(key)) continue;
            expected += key + ": " + (it == before.end() ? "(missing)" : it->second) + " -> " + after.at(key) + "\n";
        }
        // Here no value differs but the text does, in blanks, line ends or doubled keys for
        // example. If the text is the same as well, the expected output stays empty.
        if (expected.empty() && written != text) {
            expected = "No setting changes; " + model.RcPath() + " would only be normalised\n";
        }
        EXPECT_EQ(dry.out, expected) << text;
    }
}

}  // namespace
