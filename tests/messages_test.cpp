// What a person meets after a mistake: the fixed one-line message scripts
// compare, and on a terminal the hints after it; names read from files shown
// safely.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;
using ovtest::WriteFile;

namespace {

struct Row {
    std::string name;
    std::vector<std::string> args;  // "{rc}" stands for the settings path, "{dir}" for a scratch directory
    int status;
    std::string message;  // the one fixed line, "{rc}" and "{prog}" filled in
    std::vector<std::string>
        hints;  // text each hint line must hold, in order ("{rc_word}": the path as a command names it)
    std::function<void(const ScratchModel&)> prepare = nullptr;
    std::string program = {};  // argument 0, a link to the tool made for the row; none: the model's program
    bool bAsNobody = false;    // run as the unprivileged user nobody (needs root)
};

// Test names and failures show a row by its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string Upper(std::string text) {
    for (char& c : text) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

std::string Fill(const std::string& text, const ScratchModel& model, const std::string& dir) {
    return ovtest::ReplaceAll(text, {{"{rc}", model.RcPath()},
                                     {"{rc_word}", ovtest::ShellWord(model.RcPath())},
                                     {"{func}", model.FuncPath()},
                                     {"{prog}", model.Program()},
                                     {"{model}", model.Name()},
                                     {"{MODEL}", Upper(model.Name())},
                                     {"{modeldir}", model.Dir()},
                                     {"{root}", ovtest::DriverRoot()},
                                     {"{scratch}", model.Scratch().Path()},
                                     {"{dir}", dir}});
}

const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = {
        {"ValueInTheWrongCase",
         {"-md", "inkjet"},
         2,
         "Error: -md inkjet :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "did you mean Inkjet?"}},
        // A choice the model does not permit is never offered, in any case.
        {"RefusedValueInTheWrongCase",
         {"-md", "plainduplex"},
         2,
         "Error: -md plainduplex :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy"}},
        // A value that is not a choice: the permitted choice it was meant
        // to be, by the rule that finds a mistyped option.
        {"ValueOneLetterShort",
         {"-md", "Glosy"},
         2,
         "Error: -md Glosy :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "did you mean Glossy?"}},
        {"ValueWithTwoLettersSwapped",
         {"-md", "Plian"},
         2,
         "Error: -md Plian :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "did you mean Plain?"}},
        {"ValueOneLetterLong",
         {"-md", "Inkjett"},
         2,
         "Error: -md Inkjett :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "did you mean Inkjet?"}},
        {"ValueAsTheListingNamesIt",
         {"-md", "Plain Paper"},
         2,
         "Error: -md Plain Paper :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "'Plain Paper' is the listing's name of Plain: did you mean Plain?"}},
        {"ValueWithATrailingSpace",
         {"-md", "Glossy "},
         2,
         "Error: -md Glossy  :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "the value ends with a space: did you mean Glossy?"}},
        {"ValueWithALeadingSpace",
         {"-md", " glossy"},
         2,
         "Error: -md  glossy :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "the value begins with a space: did you mean Glossy?"}},
        {"EmptyValue",
         {"-md", ""},
         2,
         "Error: -md  :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "the value is empty ('')"}},
        {"EmptyNumber",
         {"-brit", ""},
         2,
         "Error: -brit  :invalid option !!\n",
         {"'' is not a whole number: -brit takes a whole number from -20 to 20"}},
        {"NumberWithATrailingSpace",
         {"-brit", "5 "},
         2,
         "Error: -brit 5  :invalid option !!\n",
         {"'5 ' is not a whole number", "the value ends with a space: did you mean 5?"}},
        // Nothing near: no guess.
        {"ValueNearNothing",
         {"-md", "Transparency"},
         2,
         "Error: -md Transparency :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy"}},
        // A key and its value as the settings file writes them, one word.
        {"KeyEqualsValue",
         {"Media=Glossy"},
         2,
         "Error: invalid option !!\n",
         {"an option and its value are two words: -md Glossy"}},
        {"OptionEqualsValue",
         {"-md=Glossy"},
         2,
         "Error: invalid option !!\n",
         {"an option and its value are two words: -md Glossy"}},
        {"KeyEqualsValueAfterAPair",
         {"-feed", "Tray1", "Media=Glossy"},
         2,
         "Error: invalid option !!\n",
         {"an option and its value are two words: -md Glossy"}},
        {"ValueOfNoChoice",
         {"-md", "Bogus"},
         2,
         "Error: -md Bogus :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy"}},
        {"NotANumber",
         {"-brit", "5x"},
         2,
         "Error: -brit 5x :invalid option !!\n",
         {"-brit takes a whole number from -20 to 20"}},
        {"RefusedChoice",
         {"-md", "PlainDuplex"},
         11,
         "Error: -md PlainDuplex :prohibited item is selected !!\n",
         {"permits -md Plain Inkjet Glossy"}},
        {"OutOfRange", {"-brit", "80"}, 12, "Error: -brit 80 :out of setting range !!\n", {"from -20 to 20"}},
        {"OptionInTheWrongCase", {"-MD", "Plain"}, 2, "Error: -MD Plain :invalid option !!\n", {"did you mean -md?"}},
        {"KeyForAnOption", {"Media", "Plain"}, 2, "Error: Media Plain :invalid option !!\n", {"did you mean -md?"}},
        {"UnknownOption", {"-zz", "1"}, 2, "Error: -zz 1 :invalid option !!\n", {"--show lists the options"}},
        {"MissingValue", {"-md", "Plain", "-brit"}, 2, "Error: invalid option !!\n", {"-brit has no value"}},
        {"HelpAsAnOption", {"-h"}, 2, "Error: invalid option !!\n", {"did you mean --help?"}},
        {"ModeWordMisspelt", {"--hlep"}, 2, "Error: invalid option !!\n", {"did you mean --help?"}},
        {"ModeWordMisspeltWithAValue",
         {"--shwo", "x"},
         2,
         "Error: --shwo x :invalid option !!\n",
         {"did you mean --show?"}},
        {"KeyWithADash", {"-Media", "Inkjet"}, 2, "Error: -Media Inkjet :invalid option !!\n", {"did you mean -md?"}},
        {"ValueOfAnotherOption",
         {"-md", "Folio"},
         2,
         "Error: -md Folio :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "Folio is a choice of -pt (PaperType)"}},
        // A first word of the wrong shape is named, not the word it leaves
        // without a value.
        {"UnknownModeWord",
         {"--shwo"},
         2,
         "Error: invalid option !!\n",
         {"--shwo is not a mode word: did you mean --show?"}},
        // Someone who wants to set is not sent to read: the pairs alone change.
        {"ChangeWord",
         {"--set", "-md", "Inkjet"},
         2,
         "Error: invalid option !!\n",
         {"changing settings needs no mode word: the pairs alone do it, as in ovprintconf_{model} -md Inkjet"}},
        {"FlagGivenTwice",
         {"--dry-run", "--dry-run", "-md", "Inkjet"},
         2,
         "Error: invalid option !!\n",
         {"--dry-run is given once"}},
        {"FlagGivenTwiceBeforeTwoPairs",
         {"--dry-run", "--dry-run", "-md", "Inkjet", "-brit"},
         2,
         "Error: --dry-run -md :invalid option !!\n",
         {"--dry-run is given once"}},
        {"FlagAfterThePairs",
         {"-md", "Inkjet", "--dry-run"},
         2,
         "Error: invalid option !!\n",
         {"--dry-run goes before the pairs: usage: ovprintconf_{model} [--dry-run]"}},
        // The nearest option, whether the spelling is near its option or its key.
        {"OptionMisspeltFromItsKey",
         {"-meda", "Inkjet"},
         2,
         "Error: -meda Inkjet :invalid option !!\n",
         {"did you mean -md?"}},
        {"NumberNotWhole",
         {"-brit", "5.5"},
         2,
         "Error: -brit 5.5 :invalid option !!\n",
         {"5.5 is not a whole number: -brit takes a whole number from"}},
        {"ModeWordWithoutDashes", {"show"}, 2, "Error: invalid option !!\n", {"did you mean --show?"}},
        {"OptionJoinedToItsValue",
         {"-md=Inkjet"},
         2,
         "Error: invalid option !!\n",
         {"an option and its value are two words: -md Inkjet"}},
        {"FlagAfterItsMode",
         {"--reset", "--dry-run"},
         2,
         "Error: --dry-run :invalid option !!\n",
         {"put --dry-run first"}},
        {"DryRunWithAReadingMode",
         {"--get", "--dry-run"},
         2,
         "Error: --dry-run :invalid option !!\n",
         {"--dry-run goes only with a change"}},
        {"HelpWithAnArgument",
         {"--help", "extra"},
         2,
         "Error: invalid option !!\n",
         {"usage: ovprintconf_{model} --help"}},
        {"VersionWithAPair",
         {"--version", "a", "b"},
         2,
         "Error: a b :invalid option !!\n",
         {"usage: ovprintconf_{model} --version"}},
        {"ModeWordNotFirst",
         {"-md", "Plain", "--show"},
         2,
         "Error: invalid option !!\n",
         {"--show must be the first argument: usage: ovprintconf_{model} --show [-rcfile PATH]"}},
        // One mistake, one text, wherever the word stands.
        {"ModeWordAsAName",
         {"--get", "--show"},
         2,
         "Error: --show :invalid option !!\n",
         {"--show must be the first argument: usage: ovprintconf_{model} --show [-rcfile PATH]"}},
        // --edit is a mode word like the others, not a word for "change".
        {"EditNotFirst",
         {"-md", "Plain", "--edit"},
         2,
         "Error: invalid option !!\n",
         {"--edit must be the first argument: usage: ovprintconf_{model} [--dry-run] [--report] --edit [-rcfile "
          "PATH]"}},
        {"ModeWordNotFirstWithAValue",
         {"-md", "Plain", "--json", "x"},
         2,
         "Error: --json x :invalid option !!\n",
         {"--json must be the first argument"}},
        {"GetWithoutName", {"--get"}, 2, "Error: invalid option !!\n", {"usage: ovprintconf_{model} --get OPTION|KEY"}},
        {"GetUnknownName", {"--get", "media"}, 2, "Error: media :invalid option !!\n", {"did you mean -md?"}},
        {"ShowWithAStrayArgument",
         {"--show", "-md"},
         2,
         "Error: invalid option !!\n",
         {"usage: ovprintconf_{model} --show"}},
        {"ShowWithAStrayPair",
         {"--show", "-md", "Plain"},
         2,
         "Error: -md Plain :invalid option !!\n",
         {"--show [-rcfile"}},
        // A bare --reset is what resets all.
        {"ResetUnknownName",
         {"--reset", "-nosuch"},
         2,
         "Error: -nosuch :invalid option !!\n",
         {"--show lists them", "a bare --reset resets every option to its default: ovprintconf_{model} --reset"}},
        {"ResetGivenAChoice",
         {"--reset", "Glossy"},
         2,
         "Error: Glossy :invalid option !!\n",
         {"Glossy is a choice of -md (Media), not an option or a key: ovprintconf_{model} -md Glossy chooses it, and "
          "ovprintconf_{model} --reset -md gives Media its default",
          "a bare --reset resets every option to its default: ovprintconf_{model} --reset"}},
        // Not one option to name: each that offers it.
        {"ResetGivenAChoiceOfTwo",
         {"--reset", "low"},
         2,
         "Error: low :invalid option !!\n",
         {"low is a choice of -gdx, -gsx, not an option or a key: name the option to reset, as in ovprintconf_{model} "
          "--reset -gdx",
          "a bare --reset"}},
        // An option typed with a mode word's two dashes: the option, not
        // the mode word a few letters away (--edit).
        {"KeyWithTwoDashes",
         {"--media", "Glossy"},
         2,
         "Error: --media Glossy :invalid option !!\n",
         {"--media is neither a mode word nor an option: Media is set with -md, as in ovprintconf_{model} -md Glossy"}},
        {"KeyWithTwoDashesAsAName",
         {"--get", "--media"},
         2,
         "Error: --media :invalid option !!\n",
         {"--media is neither a mode word nor an option: did you mean -md?"}},
        // "--" ends nothing: it is the mistake, not the value it leaves alone.
        {"EndOfOptionsMark",
         {"-md", "--", "Glossy"},
         2,
         "Error: invalid option !!\n",
         {"-- does not end the options here: leave it out, as in ovprintconf_{model} -md Glossy"}},
        {"EndOfOptionsMarkFirst",
         {"--dry-run", "--", "-md", "Glossy", "-rcfile", "{rc}"},
         2,
         "Error: invalid option !!\n",
         {"-- does not end the options here: leave it out, as in ovprintconf_{model} --dry-run -md Glossy -rcfile "
          "{rc_word}"}},
        // --json with a change: the change told as JSON is --report's,
        // wherever --json stands.
        {"JsonWithAChange",
         {"--json", "-md", "Glossy"},
         2,
         "Error: -md Glossy :invalid option !!\n",
         {"--json shows the settings and changes none; for a change told as JSON, put --report first: "
          "ovprintconf_{model} --report -md Glossy"}},
        {"JsonAfterAChange",
         {"-md", "Glossy", "--json"},
         2,
         "Error: invalid option !!\n",
         {"put --report first: ovprintconf_{model} --report -md Glossy"}},
        {"JsonAfterADryRun",
         {"--dry-run", "--json", "-md", "Glossy"},
         2,
         "Error: invalid option !!\n",
         {"put --report first: ovprintconf_{model} --dry-run --report -md Glossy"}},
        // Quotes the shell keeps: typographic ones, or ASCII ones quoted twice.
        {"ValueInTypographicQuotes",
         {"-md", "\u201cGlossy\u201d"},
         2,
         "Error: -md \u201cGlossy\u201d :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy",
          "the value is in typographic quotes, which the shell keeps as part of it: did you mean Glossy?"}},
        {"ValueInAnInputMethodsQuotes",
         {"-md", "\u300cinkjet\u300d"},
         2,
         "Error: -md \u300cinkjet\u300d :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy",
          "typographic quotes, which the shell keeps as part of it: did you mean Inkjet?"}},
        {"NumberInTypographicQuotes",
         {"-brit", "\u201e5\u201c"},
         2,
         "Error: -brit \u201e5\u201c :invalid option !!\n",
         {"is not a whole number",
          "the value is in typographic quotes, which the shell keeps as part of it: did you "
          "mean 5?"}},
        {"ValueQuotedTwice",
         {"-md", "\"Glossy\""},
         2,
         "Error: -md \"Glossy\" :invalid option !!\n",
         {"-md takes Plain Inkjet Glossy", "the value keeps its quotes (quoted twice): did you mean Glossy?"}},
        // A link named in another case than the model is installed in.
        {"ModelInAnotherCase",
         {"--show"},
         1,
         "Error: {root}/{MODEL}/bin/inf/ov{MODEL}func :cannot open file !!\n",
         {"no model {MODEL} is installed under {root}",
          "installed: ", "did you mean {model}? model names keep their case: run ovprintconf_{model}"},
         nullptr,
         "{scratch}/ovprintconf_{MODEL}"},

        {"FileMissing",
         {"-md", "Plain", "-rcfile", "{dir}/none"},
         1,
         "Error: {dir}/none :cannot open file !!\n",
         {"No such file or directory",
          "to start one from the defaults: printf '%s\\n' '[{model}]' > {dir}/none && ovprintconf_{model} --reset "
          "-rcfile "
          "{dir}/none"}},
        {"ResetFileMissing",
         {"--reset", "-rcfile", "{dir}/none"},
         1,
         "Error: {dir}/none :cannot open file !!\n",
         {"No such file or directory",
          "to start one from the defaults: printf '%s\\n' '[{model}]' > {dir}/none && ovprintconf_{model} --reset "
          "-rcfile {dir}/none"}},
        // No directory to start one in: the reason alone.
        {"FileAndDirectoryMissing",
         {"--show", "-rcfile", "{dir}/no/rc"},
         1,
         "Error: {dir}/no/rc :cannot open file !!\n",
         {"No such file or directory"}},
        // The reason of the open that failed, not of a second look.
        {"CapabilityFileIsADirectory",
         {"-md", "Plain"},
         1,
         "Error: {func} :cannot open file !!\n",
         {"Is a directory"},
         [](const ScratchModel& model) {
             fs::remove(model.FuncPath());
             fs::create_directory(model.FuncPath());
         }},
        // The model's directory is there: its file is what is missing.
        {"CapabilityFileMissing",
         {"-md", "Plain"},
         1,
         "Error: {func} :cannot open file !!\n",
         {"No such file or directory",
          "{root}/{model} is there, but not its capability file, which comes with the printer driver: reinstall the "
          "driver for the {model}"},
         [](const ScratchModel& model) { fs::remove(model.FuncPath()); }},
        // A user and the driver's own file, writable by all in a directory
        // that is not: root can change it, or the user a copy of their own.
        {"DriversFileOfAnotherUser",
         {"-md", "Plain"},
         1,
         "Error: {rc} :cannot open file !!\n",
         {"Permission denied",
          "changing settings needs write permission on the directory {modeldir}, which belongs to user root",
          "run the change as root",
          "for settings of your own, copy the driver's file and name the copy: cp {rc_word} ~/ov{model}rc, then add "
          "-rcfile ~/ov{model}rc"},
         [](const ScratchModel& model) { ::chmod(model.RcPath().c_str(), 0666); },
         {},
         true},
        // A file of the user's choosing is no driver's file: no copy offered.
        {"OwnFileInADirectoryOfAnother",
         {"-md", "Plain", "-rcfile", "{scratch}/rc"},
         1,
         "Error: {scratch}/rc :cannot open file !!\n",
         {"Permission denied",
          "changing settings needs write permission on the directory {scratch}, which belongs to user root",
          "run the change as root"},
         [](const ScratchModel& model) {
             WriteFile(model.Scratch() / "rc", DefaultRc(model.Name()));
             ::chmod((model.Scratch() / "rc").c_str(), 0666);
         },
         {},
         true},
        {"Busy",
         {"-md", "Inkjet"},
         13,
         "Error: {rc} :settings file is locked by another run !!\n",
         {"another run or program holds {rc}"}},
    };
    return rows;
}

// GoogleTest makes a new object for each row, so a row starts with its own model, settings file
// and scratch directory and cannot see what another row left.
class Messages : public ::testing::TestWithParam<Row> {
protected:
    void SetUp() override {
        model.WriteFunc(ovtest::SmallFunc());
        model.WriteRc(DefaultRc(model.Name()));
    }
    ScratchModel model;
    // Stands for "{dir}" in the rows; the test puts nothing in it, which is why "{dir}/none" gives
    // a missing file.
    ovtest::ScopedTempDir dir;
};

// The lines of text without their newlines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // std::getline yields nothing after a final newline, so "a\nb\n" gives two lines and empty
    // text gives none. Whether the last newline was there is lost, which the piped comparison of
    // the whole text covers.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_P(Messages, OneFixedLineForScriptsAndHintsOnATerminal) {
    const Row& row = GetParam();
    std::vector<std::string> args;
    for (const std::string& arg : row.args) args.push_back(Fill(arg, model, dir.Path()));
    const std::string message = Fill(row.message, model, dir.Path());
    if (row.bAsNobody && (::geteuid() != 0 || !ovtest::NobodyReaches(model)))
        GTEST_SKIP() << "needs root and a build tree nobody reaches";
    if (row.prepare) row.prepare(model);
    const std::string program = row.program.empty() ? model.Program() : Fill(row.program, model, dir.Path());
    if (!row.program.empty()) fs::create_symlink(ovtest::ToolBinary(), program);
    const auto run = [&](const std::vector<std::string>& words, bool bTerminal) {
        return ovtest::Run(program, words,
                           {.inChild = row.bAsNobody ? ovtest::BecomeNobody : nullptr, .stderrTerminal = bTerminal});
    };
    // Busy: another process holds the lock for good.
    int lockFd = -1;
    if (row.name == "Busy") {
        lockFd = ::open(model.RcPath().c_str(), O_RDONLY);
        ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    }
    const std::string before = model.ReadRc();

    const RunResult piped = run(args, false);
    EXPECT_EQ(piped.status, row.status);
    EXPECT_EQ(piped.err, message);  // exactly the line, nothing added

    // On a terminal, and on a pipe with --hints first (as the Ansible modules
    // ask): the same line, then the hints.
    std::vector<std::string> hinted = args;
    hinted.insert(hinted.begin(), "--hints");
    for (const RunResult& shown : {run(args, true), run(hinted, false)}) {
        EXPECT_EQ(shown.status, row.status);
        const std::vector<std::string> lines = Lines(shown.err);
        ASSERT_FALSE(lines.empty());
        // An update that waited says so before it gives up.
        std::size_t first = 0;
        if (row.name == "Busy") {
            EXPECT_EQ(lines[0], "waiting for another run to finish with " + model.RcPath() + "...");
            first = 1;
        }
        ASSERT_GT(lines.size(), first);
        EXPECT_EQ(lines[first] + "\n", message);
        ASSERT_EQ(lines.size(), first + 1 + row.hints.size()) << shown.err;
        for (std::size_t k = 0; k < row.hints.size(); ++k) {
            const std::string& line = lines[first + 1 + k];
            EXPECT_EQ(line.rfind("hint: ", 0), 0u) << line;
            EXPECT_NE(line.find(Fill(row.hints[k], model, dir.Path())), std::string::npos) << line;
        }
    }

    // Under a Japanese locale: the same line and status, and every hint in
    // Japanese (a hint without its translation fails here), or the system's
    // own reason where the C library has none.
    std::string why;
    ASSERT_TRUE(ovtest::LocalesReady(&why)) << why;
    const RunResult ja = ovtest::Run(program, hinted, {.inChild = [&] {
                                         if (row.bAsNobody) ovtest::BecomeNobody();
                                         ovtest::UseLocale("ja_JP.UTF-8");
                                     }});
    EXPECT_EQ(ja.status, row.status);
    const std::vector<std::string> lines = Lines(ja.err);
    const std::size_t first = row.name == "Busy" ? 1 : 0;  // the waiting notice, in Japanese too
    ASSERT_EQ(lines.size(), first + 1 + row.hints.size()) << ja.err;
    EXPECT_EQ(lines[first] + "\n", message);
    for (std::size_t k = first + 1; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].rfind("hint: ", 0), 0u) << lines[k];
        if (ovtest::IsSystemReason(lines[k].substr(6))) continue;
        EXPECT_TRUE(ovtest::HasJapanese(lines[k])) << "not translated: " << lines[k];
    }
    EXPECT_EQ(model.ReadRc(), before);
    if (lockFd >= 0) ::close(lockFd);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Messages, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& param) { return param.param.name; });

TEST(MessagesWithHints, HintsGivenTwiceIsTheMistakeNamed) {
    // The first asks for hints; the second is the mistake, not the pair it
    // would otherwise shift ("Plain has no value").
    ScratchModel model;
    model.WriteFunc(ovtest::SmallFunc());
    model.WriteRc(DefaultRc(model.Name()));
    const RunResult r = model.Run({"--hints", "--hints", "-md", "Plain"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "Error: --hints :invalid option !!\nhint: --hints is given once, before everything else\n");
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
}

TEST(MessagesOnATerminal, UnknownModelNamesTheInstalledOnes) {
    ScratchModel installed;
    installed.WriteFunc(ovtest::SmallFunc());
    ScratchModel missing;
    // Takes away the directory two levels above the one that holds the settings, so the model as a
    // whole is gone and the hint can say it is not installed.
    fs::remove_all(fs::path(missing.Dir()).parent_path().parent_path());
    const RunResult r = missing.Run({"-md", "Plain"}, {.stderrTerminal = true});
    EXPECT_EQ(r.status, 1);
    const std::vector<std::string> lines = Lines(r.err);
    ASSERT_EQ(lines.size(), 3u) << r.err;
    EXPECT_EQ(lines[0], "Error: " + missing.FuncPath() + " :cannot open file !!");
    EXPECT_EQ(lines[1], "hint: no model " + missing.Name() + " is installed under " + ovtest::DriverRoot());
    EXPECT_EQ(lines[2].rfind("hint: installed: ", 0), 0u);
    // A blank added at both ends makes the search match a whole name, even the last in the list:
    // "m1" is not found in "m12". The list may hold other models too, so the line is not compared
    // as a whole.
    EXPECT_NE((lines[2] + " ").find(" " + installed.Name() + " "), std::string::npos) << lines[2];
}

TEST(MessagesOnATerminal, ProgramWithoutAModelSaysHowToRunIt) {
    ScratchModel installed;
    installed.WriteFunc(ovtest::SmallFunc());
    const std::string bare = installed.Scratch() / "ovprintconf";
    fs::create_symlink(ovtest::ToolBinary(), bare);
    // On a pipe the message on stdout is all there is. On a terminal stdout and the status stay
    // the same and the advice goes to stderr, with no error line before it, so the checks below
    // start at lines[0].
    const RunResult piped = ovtest::Run(bare, {});
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "No printer!\n");
    EXPECT_EQ(piped.err, "");
    const RunResult shown = ovtest::Run(bare, {}, {.stderrTerminal = true});
    EXPECT_EQ(shown.status, 1);
    EXPECT_EQ(shown.out, "No printer!\n");
    const std::vector<std::string> lines = Lines(shown.err);
    ASSERT_EQ(lines.size(), 2u) << shown.err;
    EXPECT_NE(lines[0].find("run under the name of a model, ovprintconf_<model>"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("hint: installed: ", 0), 0u);
    EXPECT_NE((lines[1] + " ").find(" " + installed.Name() + " "), std::string::npos) << lines[1];
}

// A header with control bytes, in a world-writable file, cannot drive the
// terminal through any output; the model lists follow the program's model.
TEST(SafeNames, ControlBytesFromFilesAreShownEscaped) {
    ScratchModel model("tk206");
    model.WriteFunc(ovtest::PermitAllFunc() + "PaperSource={AutoSelect,Tray1,MPTray}\n");
    const std::string header = "z\x1bq\x7f\xc2\x85\xff\xe2\x82\xac";
    const std::string shown = "z\\x1bq\\x7f\\xc2\\x85\\xff\xe2\x82\xac";
    model.WriteRc(ovtest::ReplaceAll(DefaultRc(header), {{"Media=PlainDuplex", "Media=\x1b[31mred"}}));

    const RunResult listing = model.Run({});
    ASSERT_EQ(listing.status, 0) << listing.err;
    EXPECT_NE(listing.out.find("Usage on " + shown + ":\n"), std::string::npos);
    EXPECT_NE(
        listing.out.find("resource file : " + ovtest::DriverRoot() + "/" + shown + "/bin/inf/ov" + shown + "rc\n"),
        std::string::npos);
    for (const RunResult& r : {listing, model.Run({"--show"}), model.Run({"--dry-run"}), model.Run({"--get", "-md"})}) {
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find('\x7f'), std::string::npos);
    }
    EXPECT_NE(model.Run({"--dry-run"}).out.find("Media: \\x1b[31mred -> PlainDuplex\n"), std::string::npos);
    // --show and --json hide for the tk206 (no Tray2), not for the header.
    const RunResult show = model.Run({"--show"});
    EXPECT_NE(show.out.find("-feed/PaperSource: *AutoSelect Tray1 MPTray\n"), std::string::npos) << show.out;
    const nlohmann::json doc = nlohmann::json::parse(model.Run({"--json"}).out);
    EXPECT_EQ(doc.at("options").size(), 27u);
    EXPECT_EQ(doc.at("options").at(5).at("choices").size(), 3u);
}

TEST(SafeNames, PrintableAndUtf8NamesLookAsTheyAre) {
    ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    // The literals are split after \x88 because a hex escape takes in all hex digits that follow,
    // and the next letter is a c. The name holds a combining mark and a three-byte character; both
    // must come out unchanged.
    model.WriteRc(
        DefaultRc("Dru\xcc\x88"
                  "ckerei-\xe2\x82\xac"));
    const RunResult listing = model.Run({});
    EXPECT_NE(listing.out.find("Usage on Dru\xcc\x88"
                               "ckerei-\xe2\x82\xac:\n"),
              std::string::npos)
        << listing.out;
}

}  // namespace

// A save the system refuses, whatever the permission bits say: the real
// run ends with 1, the file as it was, and a hint naming the cause; the dry
// run before it says the same; the next ordinary run reads the old file.
class Causes : public ::testing::Test {
protected:
    void SetUp() override {
        model.WriteFunc(ovtest::SmallFunc());
        model.WriteRc(DefaultRc(model.Name()));
    }
    // prefix wraps the runs (a mount namespace); cause is the hint's text.
    void ExpectRefused(const std::string& rc, const std::string& cause, const ovtest::RunOptions& options) const {
        const std::string before = ReadFile(rc);
        const std::string dir = fs::path(rc).parent_path();
        const std::vector<std::string> leftBefore = ovtest::ListDir(dir);
        const RunResult real = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, options);
        EXPECT_EQ(real.status, ERR_OPEN_FILE);
        EXPECT_TRUE(real.err.starts_with("Error: " + rc + " :cannot open file !!\n")) << real.err;
        EXPECT_NE(real.err.find("\nhint: " + cause + "\n"), std::string::npos) << real.err;
        EXPECT_EQ(ReadFile(rc), before);
        EXPECT_EQ(ovtest::ListDir(dir), leftBefore);  // no scratch file left beside it

        const RunResult dry = model.Run({"--hints", "--dry-run", "-md", "Inkjet", "-rcfile", rc}, options);
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out, "Media: PlainDuplex -> Inkjet\n");
        EXPECT_EQ(dry.err, "hint: the real run would be refused (status 1): " + cause + "\n");

        const RunResult next = model.Run({"--get", "-md", "-rcfile", rc}, options);
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(next.out, "PlainDuplex\n");
    }
    // A shell in a mount namespace of its own that runs script, then the
    // tool with the arguments; false where none can be made.
    static bool MountsWork(const std::string& script) {
        return ovtest::Run("unshare", {"-m", "/bin/sh", "-ec", script}).status == 0;
    }
    static std::vector<std::string> InNamespace(const std::string& script) {
        return {"unshare", "-m", "/bin/sh", "-ec", script + "; exec \"$0\" \"$@\""};
    }
    // The default settings in a file "rc" of a new directory name in the
    // scratch directory, with the given modes and owners: its path.
    std::string SettingsIn(const std::string& name, mode_t dirMode, mode_t fileMode, uid_t uid = 0,
                           gid_t gid = 0) const {
        const std::string dir = model.Scratch() / name;
        EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0);
        EXPECT_EQ(::chmod(dir.c_str(), dirMode), 0);
        const std::string rc = dir + "/rc";
        WriteFile(rc, DefaultRc(model.Name()));
        EXPECT_EQ(::chown(rc.c_str(), uid, gid), 0);
        EXPECT_EQ(::chmod(rc.c_str(), fileMode), 0);
        return rc;
    }
    ScratchModel model;
};

TEST_F(Causes, StickyDirectoryIsToldAsSuch) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // root's file, open to all, in a sticky directory (as /tmp): nobody may
    // write it but not replace it.
    const std::string rc = SettingsIn("shared", 01777, 0666);
    const std::string dir = fs::path(rc).parent_path();
    const std::string sticky =
        " is sticky (mode +t, as /tmp is): only the file's owner, the directory's owner or root may replace a file "
        "in it\nhint: run the change as ";
    ExpectRefused(rc, "the directory " + dir + sticky + "root", {.inChild = ovtest::BecomeNobody});
    // Another user's file there: its owner, who may replace it and would
    // keep everyone's access, is named beside root.
    const passwd* pOwner = ::getpwuid(1);
    if (pOwner == nullptr) return;
    const std::string others = SettingsIn("others", 01777, 0666, 1, 1);
    ExpectRefused(
        others,
        "the directory " + fs::path(others).parent_path().string() + sticky + "user " + pOwner->pw_name + " or as root",
        {.inChild = ovtest::BecomeNobody});
}

TEST_F(Causes, ReadOnlyMountIsToldAsSuch) {
    const std::string dir = model.Dir();
    const std::string script = "mount --bind '" + dir + "' '" + dir + "' && mount -o remount,bind,ro '" + dir + "'";
    if (::geteuid() != 0 || !MountsWork(script)) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
    const std::string rc = model.RcPath();
    ExpectRefused(rc, "the file system of " + dir + " is mounted read-only", {.prefix = InNamespace(script)});
}

TEST_F(Causes, BindMountedFileIsToldAsAMountPoint) {
    // As a container is given its settings file alone.
    const std::string source = model.Scratch() / "outside";
    WriteFile(source, DefaultRc(model.Name()));
    const std::string rc = model.RcPath();
    const std::string script = "mount --bind '" + source + "' '" + rc + "'";
    if (::geteuid() != 0 || !MountsWork(script)) GTEST_SKIP() << "needs root and mount namespaces (unshare -m)";
    ExpectRefused(rc,
                  rc + " is a mount point (a file mounted on its own, as a container is given one): a save replaces "
                       "the file, which a mount point cannot be; mount its directory instead",
                  {.prefix = InNamespace(script)});
    EXPECT_EQ(ReadFile(source), DefaultRc(model.Name()));
}

TEST_F(Causes, OwnerWhoCannotKeepTheGroupIsNotAskedToRunIt) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // nobody's file of group lp, which nobody is not a member of: its save
    // would hand lp's reading to nobody's own group.
    const std::string rc = SettingsIn("open", 0777, 0640, 65534, 7);
    const RunResult r = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(r.status, ERR_OPEN_FILE);
    EXPECT_EQ(r.err, "Error: " + rc + " :cannot open file !!\nhint: " + rc +
                         " belongs to user nobody and group lp; saved by its owner, it would belong to user nobody "
                         "and group nogroup, and not everyone would keep the access they have\n"
                         "hint: members of group lp would lose reading\nhint: members of group nogroup would gain "
                         "reading\nhint: run the change as root\n");
    EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name()));
}

// A user refused the driver's own file is shown the ways there are, and
// the way of their own works as shown: a copy, changed with -rcfile. A dry
// run says the same; a file of their own choosing is offered no copy, and
// root, who can make the change, is told nothing.
TEST_F(Causes, DriversFileRefusedToAUserShowsAWayThatWorks) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    const ovtest::RunOptions nobody = {.inChild = ovtest::BecomeNobody};
    const std::string rc = model.RcPath();
    ASSERT_EQ(::chmod(rc.c_str(), 0666), 0);
    const std::string copy = "~/ov" + model.Name() + "rc";
    const std::string refused =
        "hint: the real run would be refused (status 1): changing settings needs write permission on the directory ";
    const std::string ways = ", which belongs to user root\nhint: run the change as root\n";
    const RunResult dry = model.Run({"--hints", "--dry-run", "-md", "Inkjet"}, nobody);
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, refused + model.Dir() + ways +
                           "hint: for settings of your own, copy the driver's file and name the copy: cp " +
                           ovtest::ShellWord(rc) + " " + copy + ", then add -rcfile " + copy + "\n");
    const std::string own = SettingsIn("own", 0755, 0666);
    const RunResult dryOwn = model.Run({"--hints", "--dry-run", "-md", "Inkjet", "-rcfile", own}, nobody);
    EXPECT_EQ(dryOwn.status, 0) << dryOwn.err;
    EXPECT_EQ(dryOwn.err, refused + fs::path(own).parent_path().string() + ways);
    EXPECT_EQ(model.Run({"--hints", "--dry-run", "-md", "Inkjet"}).err, "");

    // The hint's words, run in a home of nobody's.
    const RunResult real = model.Run({"--hints", "-md", "Inkjet"}, nobody);
    EXPECT_EQ(real.status, ERR_OPEN_FILE);
    const std::size_t at = real.err.find("name the copy: ");
    ASSERT_NE(at, std::string::npos) << real.err;
    const std::string said = real.err.substr(at + 15, real.err.find('\n', at) - at - 15);
    const std::size_t then = said.find(", then add ");
    ASSERT_NE(then, std::string::npos) << said;
    const std::string home = model.Scratch() / "home";
    ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
    ASSERT_EQ(::chown(home.c_str(), 65534, 65534), 0);
    const std::string script = "HOME='" + home + "'; " + said.substr(0, then) + " && '" + model.Program() +
                               "' -md Inkjet " + said.substr(then + 11);
    const RunResult mine = ovtest::Run("/bin/sh", {"-c", script}, nobody);
    EXPECT_EQ(mine.status, 0) << script << "\n" << mine.err;
    EXPECT_EQ(ReadFile(home + "/ov" + model.Name() + "rc"), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
}

// The hint's command for a missing settings file, run as shown, starts one
// from the defaults that the next update changes.
TEST(MessagesWithHints, MissingSettingsFileStartsAsTheHintSays) {
    ScratchModel model;
    model.WriteFunc(ovtest::SmallFunc());
    const std::string rc = model.Scratch() / "new rc";
    const RunResult missing = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc});
    EXPECT_EQ(missing.status, ERR_OPEN_FILE);
    const std::string marker = "hint: to start one from the defaults: ";
    const std::size_t at = missing.err.find(marker);
    ASSERT_NE(at, std::string::npos) << missing.err;
    const std::string command = missing.err.substr(at + marker.size(), missing.err.find('\n', at) - at - marker.size());
    const std::string bin = fs::path(model.Program()).parent_path();
    const RunResult started = ovtest::Run("/bin/sh", {"-c", "PATH='" + bin + "':$PATH; " + command});
    ASSERT_EQ(started.status, 0) << command << "\n" << started.err;
    EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name()));
    EXPECT_EQ(model.Run({"-md", "Inkjet", "-rcfile", rc}).status, 0);
    EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

// A program name whose model is empty, "." or "..": its paths lie in the
// driver root or above it, which exist, and it is told what is installed.
TEST(MessagesOnATerminal, ProgramWithAnEmptyModelNamesTheInstalledOnes) {
    ScratchModel installed;
    installed.WriteFunc(ovtest::SmallFunc());
    const std::pair<std::string, std::string> cases[] = {
        {"", "hint: the program name names no model: the tool is run as ovprintconf_<model>"},
        {".", "hint: no model . is installed under " + ovtest::DriverRoot()},
        {"..", "hint: no model .. is installed under " + ovtest::DriverRoot()},
    };
    for (const auto& [name, hint] : cases) {
        SCOPED_TRACE(name);
        const std::string program = installed.Scratch() / ("ovprintconf_" + name);
        fs::create_symlink(ovtest::ToolBinary(), program);
        const RunResult r = ovtest::Run(program, {"--hints", "--show"});
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 3u) << r.err;
        EXPECT_EQ(lines[0],
                  "Error: " + ovtest::DriverRoot() + "/" + name + "/bin/inf/ov" + name + "func :cannot open file !!");
        EXPECT_EQ(lines[1], hint);
        EXPECT_EQ(lines[2].rfind("hint: installed: ", 0), 0u);
        EXPECT_NE((lines[2] + " ").find(" " + installed.Name() + " "), std::string::npos) << lines[2];
    }
}
