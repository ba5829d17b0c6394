// The zsh and fish completion, in the real shells, as the bash one is
// tested in bash: each asks the tool what the last word may be.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tool/cmdline.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

Words SortedLines(const std::string& text) {
    Words words;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('\t'));  // fish adds a description after a tab
        if (!line.empty()) words.push_back(line);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

bool Installed(const char* pszShell) { return ovtest::Exists(std::string("/usr/bin/") + pszShell); }

// A home of the shell's own: the model commands found on PATH, the
// completion where the shell's vendor directory would hold it.
struct ShellHome {
    ovtest::ScopedTempDir dir;
    std::string bin = dir / "bin";
    std::string out = dir / "offered";
    ShellHome() {
        fs::create_directories(bin);
        for (const char* pszModel : {"tk101", "tk201", "tk305"}) {
            fs::create_symlink(OV_SAMPLE_BINARY, bin + "/ovprintconf_" + pszModel);
        }
        fs::create_directories(dir / "zsh");
        fs::copy_file(std::string(OV_SOURCE_DIR) + "/completion/_ovprintconf", dir / "zsh/_ovprintconf");
        fs::create_directories(dir / "share/fish/vendor_conf.d");
        fs::copy_file(std::string(OV_SOURCE_DIR) + "/completion/ovprintconf.fish",
                      dir / "share/fish/vendor_conf.d/ovprintconf.fish");
        // zsh with the completion system; compadd also writes down what it
        // is given to offer for the word, as matched so far.
        ovtest::WriteFile(dir / ".zshrc", R"(fpath=("$OV_HOME/zsh" $fpath)
autoload -U compinit
compinit -u -d "$OV_HOME/.zcompdump"
unsetopt autolist listbeep
LISTMAX=100000
PS1='ov-ready> '
compadd() {
    if (( ${@[(I)-[OAD]*]} == 0 )); then
        local -a ov_offered
        builtin compadd -O ov_offered "$@"
        (( $#ov_offered )) && print -rl -- $ov_offered >>"$OV_HOME/offered"
    fi
    builtin compadd "$@"
}
)");
    }
    void Environment(const std::string& cwd) const {
        ::setenv("OV_HOME", dir.Path().c_str(), 1);
        ::setenv("HOME", dir.Path().c_str(), 1);
        ::setenv("ZDOTDIR", dir.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (dir / "share:/usr/share").c_str(), 1);
        ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    }
};

// What zsh offers on Tab at the end of line, typed at its prompt.
Words ZshOffers(const std::string& line, const std::string& cwd) {
    const ShellHome home;
    ovtest::Terminal zsh({"zsh", "-i"}, [&] { home.Environment(cwd); });
    EXPECT_TRUE(zsh.WaitFor("ov-ready> ")) << zsh.Output();
    // Tab, then the line killed and the shell left: keys are read in turn,
    // so the completion has ended before the shell does.
    EXPECT_TRUE(zsh.Type(line + "\t\x15" + "exit\n"));
    EXPECT_EQ(zsh.Finish(), 0) << zsh.Output();
    EXPECT_EQ(zsh.Output().find("command not found"), std::string::npos) << zsh.Output();
    return ovtest::Exists(home.out) ? SortedLines(ovtest::ReadFile(home.out)) : Words{};
}

// What fish offers for the end of line, in an interactive fish (only
// one registers the completion).
Words FishOffers(const std::string& line, const std::string& cwd) {
    const ShellHome home;
    const ovtest::RunResult r = ovtest::Run("fish", {"--interactive", "-c", "complete -C $OV_LINE"}, {.inChild = [&] {
                                                home.Environment(cwd);
                                                ::setenv("OV_LINE", line.c_str(), 1);
                                                // Without TERM (a cron job, env -i) fish warns on
                                                // standard error; a user's fish has one.
                                                ::setenv("TERM", "dumb", 1);
                                            }});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << line;
    return SortedLines(r.out);
}

struct Shell {
    const char* name;
    Words (*offers)(const std::string& line, const std::string& cwd);
};

void PrintTo(const Shell& shell, std::ostream* os) { *os << shell.name; }

class ShellCompletion : public testing::TestWithParam<Shell> {
protected:
    void SetUp() override {
        if (!Installed(GetParam().name)) GTEST_SKIP() << GetParam().name << " missing";
    }
    static Words Offers(const std::string& line, const std::string& cwd = "/") { return GetParam().offers(line, cwd); }
};

TEST_P(ShellCompletion, OffersOptionsKeysAndPermittedChoices) {
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Inkjet -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
    EXPECT_EQ(Offers("ovprintconf_tk305 -md G"), Words{"Glossy"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --get OVRe"),
              (Words{"OVReduceSmudgeDx", "OVReduceSmudgeGP", "OVReduceSmudgeSx"}));
    // The tk101 has no paper source: hidden by the tool, so by the shell.
    EXPECT_EQ(Offers("ovprintconf_tk101 -feed "), Words{});
    // A command given by its path is the one asked.
    ovtest::ScopedTempDir dir;
    fs::create_symlink(OV_SAMPLE_BINARY, dir / "ovprintconf_tk201");
    EXPECT_EQ(Offers(dir / "ovprintconf_tk201 -corm C"), Words{"Color"});
}

TEST_P(ShellCompletion, OffersTheModeWordsOfTheTable) {
    Words modes;
    for (const std::string_view word : ov::ModeWords()) modes.emplace_back(word);
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(Offers("ovprintconf_tk201 --"), modes);
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run --e"), Words{"--edit"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --edit -"), Words{"-rcfile"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --reset -md -r"), (Words{"-rcfile", "-red", "-reso"}));
}

TEST_P(ShellCompletion, OffersFileNamesAfterRcFile) {
    ovtest::ScopedTempDir dir;
    ovtest::WriteFile(dir / "tk201.rc", "");
    ovtest::WriteFile(dir / "other", "");
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Plain -rcfile tk", dir.Path()), Words{"tk201.rc"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --edit -rcfile o", dir.Path()), Words{"other"});
}

TEST_P(ShellCompletion, RunsNoProgramItWasNotGivenAndShowsOnlyTheToolsNames) {
    ovtest::ScopedTempDir dir;
    const std::string mark = dir / "ran";
    const std::string program = dir / "ovprintconf_tk201";
    ovtest::WriteFile(program, "#!/bin/sh\ntouch '" + mark +
                                   "'\nprintf '\\033]0;title\\007Plain\\nPl\\303\\244in\\nPla\\tin\\nPlain\\n'\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // A relative path that is not what PATH runs: not run at all.
    EXPECT_EQ(Offers("./ovprintconf_tk201 -md P", dir.Path()), Words{});
    EXPECT_FALSE(ovtest::Exists(mark));
    // Its full path: run, and of its answer only the plain name offered.
    EXPECT_EQ(Offers(program + " -md P", dir.Path()), Words{"Plain"});
    EXPECT_TRUE(ovtest::Exists(mark));
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellCompletion, testing::Values(Shell{"zsh", ZshOffers}, Shell{"fish", FishOffers}),
                         [](const testing::TestParamInfo<Shell>& param) { return std::string(param.param.name); });

}  // namespace
