// The bash completion, in a real bash with bash-completion loaded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/cmdline.h"

namespace fs = std::filesystem;

namespace {

// What the completion offers for the command line `line` (the word being
// completed is the last one; a line ending in a blank completes an empty
// word), in a bash with bash-completion loaded.
std::vector<std::string> Offers(const std::string& line, const std::string& cwd = "/") {
    const std::string script = R"(
        source /usr/share/bash-completion/bash_completion || exit 3
        cd "$OV_CWD" || exit 5
        COMP_LINE=$OV_LINE
        COMP_POINT=${#COMP_LINE}
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('')
        # The command being completed, found on the PATH as an installed one is.
        bin=$(mktemp -d) || exit 8
        trap 'rm -rf "$bin"' EXIT
        ln -s "$OV_TOOL" "$bin/${COMP_WORDS[0]##*/}" || exit 9
        PATH=$bin:$PATH
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        # As bash-completion loads it: for the command being completed.
        source "$OV_COMPLETION" "${COMP_WORDS[0]}" || exit 4
        spec=$(complete -p "${COMP_WORDS[0]##*/}") || exit 6
        [[ $spec == 'complete -F _ovprintconf '* ]] || exit 7
        _ovprintconf "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
        printf '%s\n' "${COMPREPLY[@]}" | sort)";
    const ovtest::RunResult r =
        ovtest::Run("bash", {"--norc", "--noprofile", "-c", script, "ovprintconf_tk201"}, {.inChild = [&] {
                        ::setenv("OV_COMPLETION", OV_SAMPLE_COMPLETION, 1);
                        ::setenv("OV_TOOL", OV_SAMPLE_BINARY, 1);
                        ::setenv("OV_LINE", line.c_str(), 1);
                        ::setenv("OV_CWD", cwd.c_str(), 1);
                    }});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "") << line;  // no bash error, whatever the files hold
    std::vector<std::string> words;
    std::istringstream lines(r.out);
    for (std::string word; std::getline(lines, word);)
        if (!word.empty()) words.push_back(word);
    return words;
}

using Words = std::vector<std::string>;

TEST(Completion, OffersOptionsAndPermittedValues) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    const Words options = Offers("ovprintconf_tk201 ");
    EXPECT_EQ(options.size(), 27 + 1 + ov::ModeWords().size());  // the options, -rcfile, the modes and flags
    EXPECT_NE(std::find(options.begin(), options.end(), "-rcfile"), options.end());
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Inkjet -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
    // The tk101 has no paper source: the tool hides the option, and so does
    // the completion (its capability file has an empty list too).
    EXPECT_EQ(Offers("ovprintconf_tk101 -feed "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk101 -fe"), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk101 --get -fe"), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk305 -md G"), Words{"Glossy"});
    EXPECT_EQ(Offers("ovprintconf_tk305 -duplexmode "), (Words{"Duplex1", "Normal"}));
    EXPECT_EQ(Offers("ovprintconf_tk305 -brit "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk305 -nosuch "), Words{});
    // Without a capability file the tool takes nothing: nothing is offered.
    EXPECT_EQ(Offers("ovprintconf_nosuch -thick "), Words{});
    // A command given by its path is the one asked.
    ovtest::ScopedTempDir dir;
    fs::create_symlink(OV_SAMPLE_BINARY, dir / "ovprintconf_tk201");
    EXPECT_EQ(Offers(dir / "ovprintconf_tk201 -corm C"), Words{"Color"});
}

// Whatever the capability file holds, every value offered is one the tool
// takes, and a list of 40,000 items completes (one run of the tool).
TEST(Completion, OffersOnlyWhatTheToolTakes) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    const std::string model = "big" + std::to_string(::getpid());
    const std::string dir = std::string(OV_SAMPLE_ROOT) + "/" + model;
    std::string list = "Plain";
    for (int i = 0; i < 40000; ++i) list += ",x" + std::to_string(i);
    ovtest::WriteFile(dir + "/bin/inf/ov" + model + "func", "[SelectionItem]\nMedia={" + list + "}\nDuplex={None,Dup" +
                                                                std::string(1, '\0') + "lexTumble}\nPaperType={A4," +
                                                                std::string(1100, 'x') + ",Letter}\n");
    ovtest::WriteFile(dir + "/bin/inf/ov" + model + "rc", "[" + model + "]\n");
    const std::string program = dir + "/ovprintconf_" + model;
    fs::create_symlink(OV_SAMPLE_BINARY, program);
    for (const std::string option : {"-md", "-duplex", "-pt"}) {
        const Words offered = Offers(program + " " + option + " ");
        EXPECT_FALSE(offered.empty()) << option;
        for (const std::string& value : offered) {
            const ovtest::RunResult r = ovtest::Run(program, {"--dry-run", option, value});
            EXPECT_EQ(r.status, 0) << option << ' ' << value << ": " << r.err;
        }
    }
    EXPECT_EQ(Offers(program + " -md P"), Words{"Plain"});
    std::filesystem::remove_all(dir);
}

TEST(Completion, ReadsCrLfCapabilityFilesLikeTheTool) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    const std::string model = "crlf" + std::to_string(::getpid());
    const std::string dir = std::string(OV_SAMPLE_ROOT) + "/" + model;
    ovtest::WriteFile(dir + "/bin/inf/ov" + model + "func",
                      "[SelectionItem]\r\nMedia={Plain,Inkjet}\r\nPaperSource={Tray1}\r\r\nDuplex={None}\r");
    EXPECT_EQ(Offers("ovprintconf_" + model + " -md "), (Words{"Inkjet", "Plain"}));
    // A second carriage return stands after the closing brace, unread.
    EXPECT_EQ(Offers("ovprintconf_" + model + " -feed "), Words{"Tray1"});
    EXPECT_EQ(Offers("ovprintconf_" + model + " -duplex "), Words{"None"});
    std::filesystem::remove_all(dir);
}

TEST(Completion, SurvivesAnyCapabilityFileAndHidesWhatTheToolHides) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    // A model of the list without a second tray, with lists that hold
    // nothing, odd items and shell syntax.
    const std::string model = "tk210";
    const std::string dir = std::string(OV_SAMPLE_ROOT) + "/" + model;
    ovtest::WriteFile(
        dir + "/bin/inf/ov" + model + "func",
        "[SelectionItem]\nMedia={,@,*,],[,$(touch /tmp/ov-pwned),`x`,Plain}\nPaperSource={AutoSelect,Tray2}\n"
        "Duplex={}\nColorOrMono={\"1~2\"}\nHalfTone=}{\n");
    EXPECT_EQ(Offers("ovprintconf_" + model + " -md "), Words{"Plain"});
    // The tk210 hides Tray2, but its capability file permits it: the tool
    // takes it, so the completion offers it.
    EXPECT_EQ(Offers("ovprintconf_" + model + " -feed "), (Words{"AutoSelect", "Tray2"}));
    EXPECT_EQ(Offers("ovprintconf_" + model + " -duplex "), Words{});
    EXPECT_EQ(Offers("ovprintconf_" + model + " -corm "), Words{});
    EXPECT_EQ(Offers("ovprintconf_" + model + " -ht "), Words{});
    EXPECT_FALSE(ovtest::Exists("/tmp/ov-pwned"));
    std::filesystem::remove_all(dir);
}

TEST(Completion, OffersTheModesAndTheirArguments) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    // The mode words come from the tool's own table.
    Words modes;
    for (const std::string_view word : ov::ModeWords()) modes.emplace_back(word);
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(Offers("ovprintconf_tk201 --"), modes);
    EXPECT_EQ(Offers("ovprintconf_tk201 --choices -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --choices -md "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk201 --reset -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --reset -md -r"), (Words{"-rcfile", "-red", "-reso"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run --r"), (Words{"--report", "--reset"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run --reset -fe"), Words{"-feed"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --get -du"), (Words{"-duplex", "-duplexmode"}));
    // --get takes a key as well as an option.
    EXPECT_EQ(Offers("ovprintconf_tk201 --get Dup"), (Words{"Duplex"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --get OVRe"),
              (Words{"OVReduceSmudgeDx", "OVReduceSmudgeGP", "OVReduceSmudgeSx"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --get -md -r"), Words{"-rcfile"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --show -"), Words{"-rcfile"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --help "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -fe"), Words{"-feed"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -md Plain -fe"), Words{"-feed"});
    // Pairs keep their places without a mode.
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Plain -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
}

TEST(Completion, ShowsOnlyTheToolsNamesAndRunsNoProgramItWasNotGiven) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    // A program of the tool's name in a directory the user merely stands
    // in: it prints escape sequences and other bytes, and leaves a mark.
    ovtest::ScopedTempDir dir;
    const std::string mark = dir / "ran";
    const std::string program = dir / "ovprintconf_tk201";
    ovtest::WriteFile(
        program, "#!/bin/sh\ntouch '" + mark +
                     "'\nprintf '\\033]0;title\\007Plain\\nPlain\\033[2J\\nPl\\303\\244in\\nPla\\tin\\nPlain\\n'\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    // Typed by a relative path that is not what PATH runs: not run at all.
    EXPECT_EQ(Offers("./ovprintconf_tk201 -md P", dir.Path()), Words{});
    EXPECT_FALSE(ovtest::Exists(mark));
    // Typed by its full path the user chose it: run, and of its answer only
    // the plain name is offered.
    EXPECT_EQ(Offers(program + " -md ", dir.Path()), Words{"Plain"});
    EXPECT_TRUE(ovtest::Exists(mark));
    // A relative path to the very program PATH finds is the one the shell
    // would run anyway.
    ovtest::ScopedTempDir linked;
    fs::create_symlink(OV_SAMPLE_BINARY, linked / "ovprintconf_tk201");
    EXPECT_EQ(Offers("./ovprintconf_tk201 -corm C", linked.Path()), Words{"Color"});
}

TEST(Completion, OffersFileNamesAfterRcFile) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    ovtest::ScopedTempDir dir;
    ovtest::WriteFile(dir / "tk201.rc", "");
    ovtest::WriteFile(dir / "other", "");
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Plain -rcfile tk", dir.Path()), Words{"tk201.rc"});
}

TEST(Completion, IsLoadedOnDemandForEveryModelName) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    ovtest::ScopedTempDir dir;
    const std::string completions = dir / "share/bash-completion/completions";
    fs::create_directories(completions);
    fs::copy_file(OV_SAMPLE_COMPLETION, completions + "/ovprintconf");
    fs::create_symlink("ovprintconf", completions + "/ovprintconf_tk201");
    const std::string script = R"(
        source /usr/share/bash-completion/bash_completion || exit 3
        _completion_loader ovprintconf_tk201
        complete -p ovprintconf_tk201)";
    const ovtest::RunResult r = ovtest::Run("bash", {"--norc", "--noprofile", "-c", script}, {.inChild = [&] {
                                                ::setenv("XDG_DATA_DIRS", (dir.Path() + "/share").c_str(), 1);
                                                ::setenv("BASH_COMPLETION_USER_DIR", (dir.Path() + "/none").c_str(), 1);
                                            }});
    EXPECT_EQ(r.out, "complete -F _ovprintconf ovprintconf_tk201\n") << r.err;
}

}  // namespace
