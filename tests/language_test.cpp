// What people read comes in their language; what scripts read does not.
// Each run is made twice, under LANG=C and under ja_JP.UTF-8 (made by the
// test build with localedef where the machine lacks it): the hints, --help and
// the editor's comment block are Japanese there, while the status, standard
// output and every other line of standard error are byte for byte the C
// ones. Unset LANG and an English locale are C to the byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using ovtest::DefaultRc;
using ovtest::RunResult;
using ovtest::ScratchModel;

namespace {

constexpr const char* kJapanese = "ja_JP.UTF-8";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool IsHint(const std::string& line) { return line.rfind("hint: ", 0) == 0; }

struct Mistake {
    std::string name;
    std::vector<std::string> args;  // after "--hints"; "{rc}" stands for the settings path
    std::function<void(const ScratchModel&)> prepare = nullptr;
    bool bNoModel = false;  // run as "ovprintconf", with no model in its name
};

// Standard error of a run, without the list of installed models that a run
// with no model ends with: other tests add and remove models meanwhile.
std::string StableErr(const Mistake& mistake, const RunResult& r) {
    if (!mistake.bNoModel) return r.err;
    const std::size_t nLast = r.err.rfind('\n', r.err.size() - 2);
    return nLast == std::string::npos ? r.err : r.err.substr(0, nLast + 1);
}

void PrintTo(const Mistake& mistake, std::ostream* os) { *os << mistake.name; }

const std::vector<Mistake>& Mistakes() {
    static const std::vector<Mistake> mistakes = {
        {"ValueInTheWrongCase", {"-md", "inkjet"}},
        {"ValueNotPermitted", {"-md", "PlainDuplex"}},
        {"ValueMistyped", {"-md", "Glosy"}},
        {"ValueWithATrailingSpace", {"-md", "Glossy "}},
        {"ValueAsTheListingNamesIt", {"-md", "Plain Paper"}},
        {"EmptyValue", {"-md", ""}},
        {"ValueOfAnotherOption", {"-md", "Tray1"}},
        {"OptionMistyped", {"-mdd", "Plain"}},
        {"NumberOutOfRange", {"-brit", "99"}},
        {"NotANumber", {"-brit", "five"}},
        {"OptionWithoutValue", {"-md"}},
        {"KeyEqualsValue", {"Media=Glossy"}},
        {"ChangeWord", {"--set", "-md", "Plain"}},
        {"ModeWordMistyped", {"--shwo"}},
        {"ModeWordWithoutDashes", {"show"}},
        {"ModeWordNotFirst", {"-md", "Plain", "--show"}},
        {"FlagAfterThePairs", {"-md", "Plain", "--dry-run"}},
        {"HelpAsOtherToolsSpellIt", {"-h"}},
        {"GetOfAName", {"--get", "Mediaa"}},
        {"GetWithoutAName", {"--get"}},
        {"EditOffATerminal", {"--edit"}},
        {"NoSettingsFile", {"-md", "Plain"}, [](const ScratchModel& model) { fs::remove(model.RcPath()); }},
        {"NoModelInTheName", {"--show"}, nullptr, true},
    };
    return mistakes;
}

class LanguageRuns : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(ovtest::LocalesReady(&why)) << why;
        model.WriteFunc(ovtest::SmallFunc() + "PaperSource={AutoSelect,Tray1,MPTray}\n");
        model.WriteRc(DefaultRc(model.Name()));
    }

    RunResult RunUnder(const std::string& lang, const std::vector<std::string>& args, bool bNoModel = false) const {
        const ovtest::RunOptions options{.inChild = [&] { ovtest::UseLocale(lang); }};
        if (!bNoModel) return model.Run(args, options);
        const std::string bare = model.Scratch() / "ovprintconf";
        if (!ovtest::Exists(bare)) fs::create_symlink(ovtest::ToolBinary(), bare);
        return ovtest::Run(bare, args, options);
    }

    ScratchModel model;
};

class Language : public LanguageRuns, public ::testing::WithParamInterface<Mistake> {};

TEST_P(Language, HintsInJapaneseEverythingElseAsInC) {
    const Mistake& mistake = GetParam();
    if (mistake.prepare) mistake.prepare(model);
    std::vector<std::string> args = {"--hints"};
    for (const std::string& arg : mistake.args) args.push_back(ovtest::ReplaceAll(arg, {{"{rc}", model.RcPath()}}));

    const RunResult c = RunUnder("C", args, mistake.bNoModel);
    const RunResult ja = RunUnder(kJapanese, args, mistake.bNoModel);
    EXPECT_EQ(ja.status, c.status);
    EXPECT_EQ(ja.out, c.out);
    const std::vector<std::string> cLines = Lines(StableErr(mistake, c));
    const std::vector<std::string> jaLines = Lines(StableErr(mistake, ja));
    ASSERT_EQ(jaLines.size(), cLines.size()) << "C:\n" << c.err << "ja:\n" << ja.err;
    std::size_t nHints = 0;
    for (std::size_t k = 0; k < cLines.size(); ++k) {
        const std::string& line = jaLines[k];
        if (!IsHint(cLines[k])) {
            EXPECT_EQ(line, cLines[k]) << "the fixed line stays as it is";
            continue;
        }
        ++nHints;
        ASSERT_TRUE(IsHint(line)) << line;
        // The system's own reason, where the C library has no Japanese for it.
        if (line == cLines[k] && ovtest::IsSystemReason(line.substr(6))) continue;
        EXPECT_TRUE(ovtest::HasJapanese(line)) << line << "\n(C: " << cLines[k] << ")";
    }
    EXPECT_GT(nHints, 0u) << c.err;

    // No locale, and an English one: C to the byte.
    for (const char* pszLang : {"", "en_US.UTF-8"}) {
        const RunResult other = RunUnder(pszLang, args, mistake.bNoModel);
        EXPECT_EQ(other.status, c.status) << pszLang;
        EXPECT_EQ(other.out, c.out) << pszLang;
        EXPECT_EQ(StableErr(mistake, other), StableErr(mistake, c)) << pszLang;
    }
}

INSTANTIATE_TEST_SUITE_P(Mistakes, Language, ::testing::ValuesIn(Mistakes()),
                         [](const ::testing::TestParamInfo<Mistake>& param) { return param.param.name; });

// --help for people: Japanese under ja_JP, every mode word and flag still
// there as typed; C to the byte otherwise. The views scripts read are C.
TEST_F(LanguageRuns, HelpInJapaneseViewsAsInC) {
    const RunResult c = RunUnder("C", {"--help"});
    const RunResult ja = RunUnder(kJapanese, {"--help"});
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(ja.status, 0);
    EXPECT_TRUE(ovtest::HasJapanese(ja.out)) << ja.out;
    EXPECT_EQ(ja.err, c.err);
    EXPECT_EQ(Lines(ja.out).size(), Lines(c.out).size()) << ja.out;
    for (const std::string& line : Lines(c.out)) {
        if (line.rfind("  -", 0) != 0) continue;
        const std::string word = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_NE(ja.out.find("  " + word + " "), std::string::npos) << word << " missing from:\n" << ja.out;
    }
    for (const char* pszLang : {"", "en_US.UTF-8"}) {
        const RunResult other = RunUnder(pszLang, {"--help"});
        EXPECT_EQ(other.out, c.out) << pszLang;
    }
    // What scripts read does not change with the locale.
    for (const std::vector<std::string>& view :
         std::vector<std::vector<std::string>>{{},
                                               {"--show"},
                                               {"--get", "-md"},
                                               {"--choices"},
                                               {"--choices", "-md"},
                                               {"--json"},
                                               {"--hints", "--dry-run", "-md", "Glossy"},
                                               {"--hints", "--dry-run", "--report", "-md", "Glossy"}}) {
        const RunResult cView = RunUnder("C", view);
        const RunResult jaView = RunUnder(kJapanese, view);
        EXPECT_EQ(jaView.status, cView.status);
        EXPECT_EQ(jaView.out, cView.out);
        EXPECT_EQ(jaView.err, cView.err);
    }
}

// The comment block of --edit's copy is Japanese; the settings under it
// are the file's, byte for byte.
TEST_F(LanguageRuns, EditorCommentBlockInJapanese) {
    ovtest::ScopedTempDir dir;
    std::vector<std::string> seen;
    for (const std::string& lang : {std::string("C"), std::string(kJapanese)}) {
        const std::string copy = dir / ("seen." + lang);
        // The editor keeps the copy it was given and changes nothing.
        ovtest::Terminal terminal({model.Program(), "--edit"}, [&] {
            ovtest::UseLocale(lang);
            ::unsetenv("VISUAL");
            ::setenv("EDITOR", ("cp -- \"$1\" '" + copy + "'; true").c_str(), 1);
        });
        ASSERT_TRUE(terminal.Started());
        EXPECT_EQ(terminal.Finish(), 0) << terminal.Output();
        seen.push_back(ovtest::ReadFile(copy));
    }
    const std::vector<std::string> c = Lines(seen[0]);
    const std::vector<std::string> ja = Lines(seen[1]);
    ASSERT_EQ(ja.size(), c.size()) << seen[1];
    std::size_t nComments = 0;
    for (std::size_t k = 0; k < c.size(); ++k) {
        if (c[k].rfind('#', 0) != 0) {
            EXPECT_EQ(ja[k], c[k]);
            continue;
        }
        ++nComments;
        EXPECT_EQ(ja[k].rfind('#', 0), 0u) << ja[k];
    }
    EXPECT_GT(nComments, 0u);
    EXPECT_TRUE(ovtest::HasJapanese(seen[1])) << seen[1];
    EXPECT_NE(seen[1].find(model.Name()), std::string::npos) << seen[1];
}

}  // namespace
