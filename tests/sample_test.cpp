// The sample driver tree, the man page and the bash completion.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const char* const kModels[] = {"tk101", "tk201", "tk305"};

std::string SampleFunc(const std::string& model) {
    return std::string(OV_SAMPLE_ROOT) + "/" + model + "/bin/inf/ov" + model + "func";
}
std::string SampleRc(const std::string& model) {
    return std::string(OV_SAMPLE_ROOT) + "/" + model + "/bin/inf/ov" + model + "rc";
}

// The sample tree is a driver's as shipped: every key of the table in the
// selection section, and no name that the table does not know.
TEST(SampleTree, CapabilityFilesNameEveryKeyAndOnlyKnownChoices) {
    for (const char* model : kModels) {
        SCOPED_TRACE(model);
        std::set<std::string> keys;
        std::istringstream lines(ovtest::ReadFile(SampleFunc(model)));
        bool inSection = false;
        for (std::string line; std::getline(lines, line);) {
            std::erase_if(line, [](char c) { return c == ' ' || c == '\t'; });
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                inSection = line == "[SelectionItem]";
                continue;
            }
            if (!inSection) continue;
            const std::string key = line.substr(0, line.find('='));
            const std::string list = line.substr(line.find('=') + 1);
            keys.insert(key);
            int index = -1;
            for (int i = 0; i < RC_PARAM_COUNT; ++i)
                if (key == g_RcInfo.pParams[i].pszName) index = i;
            ASSERT_GE(index, 0) << key;
            const RcParam& p = g_RcInfo.pParams[index];
            ASSERT_EQ(list.front(), '{') << line;
            ASSERT_EQ(list.back(), '}') << line;
            if (p.nCount == 0) {
                EXPECT_EQ(list.substr(1, 1), "\"") << line;
                continue;
            }
            std::istringstream items(list.substr(1, list.size() - 2));
            for (std::string item; std::getline(items, item, ',');) {
                bool known = false;
                for (int j = 0; j < p.nCount; ++j) known = known || item == p.ppszValue[j];
                EXPECT_TRUE(known) << key << ": " << item;
            }
        }
        EXPECT_EQ(keys.size(), 27u);
    }
}

TEST(SampleTree, SettingsFilesAreNormalised) {
    for (const char* model : kModels) {
        SCOPED_TRACE(model);
        ovtest::ScopedTempDir dir;
        const std::string copy = dir / "rc";
        const std::string original = ovtest::ReadFile(SampleRc(model));
        ovtest::WriteFile(copy, original);
        const ovtest::RunResult r = ovtest::Run(
            dir / ("ovprintconf_" + std::string(model)), {"-rcfile", copy},
            {.inChild = [&] { fs::create_symlink(OV_SAMPLE_BINARY, dir / ("ovprintconf_" + std::string(model))); }});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ovtest::ReadFile(copy), original);
    }
}

TEST(SampleTree, ModelsRefuseWhatTheyDoNotOffer) {
    struct Case {
        const char* model;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"tk101", {"-feed", "Tray1"}, 11},
        {"tk201", {"-feed", "Tray2"}, 11},
        {"tk201", {"-feed", "MPTray"}, 0},
        {"tk305", {"-feed", "Tray2"}, 0},
        {"tk305", {"-brit", "-25"}, 0},
        {"tk305", {"-brit", "26"}, 12},
        {"tk101", {"-pt", "A3"}, 11},
        {"tk201", {"-pt", "A3", "-md", "PrintableDisc"}, 0},
        {"tk305", {"-duplexmode", "Duplex2"}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.args[0] + " " + c.args[1]);
        ovtest::ScopedTempDir dir;
        const std::string program = dir / ("ovprintconf_" + std::string(c.model));
        fs::create_symlink(OV_SAMPLE_BINARY, program);
        const std::string copy = dir / "rc";
        ovtest::WriteFile(copy, ovtest::ReadFile(SampleRc(c.model)));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-rcfile", copy});
        const ovtest::RunResult r = ovtest::Run(program, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(ovtest::ReadFile(copy).find(c.args[1]) != std::string::npos, c.status == 0 || c.args[1] == "A3");
    }
}

TEST(ManPage, NamesEveryOptionKeyAndValue) {
    const std::string page = ovtest::ReadFile(std::string(OV_BINARY_DIR) + "/man/ovprintconf.1");
    const auto escaped = [](std::string text) {
        for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 2))
            text.insert(at, "\\");
        return text;
    };
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        EXPECT_NE(page.find(".BI \"" + escaped(p.pszOption) + " \""), std::string::npos) << p.pszOption;
        EXPECT_NE(page.find(std::string("Key \\fB") + p.pszName + "\\fR"), std::string::npos) << p.pszName;
        for (int j = 0; j < p.nCount; ++j) {
            EXPECT_NE(page.find(std::string(".B ") + p.ppszValue[j] + "\n" + escaped(p.ppszDisplay[j]) + "\n"),
                      std::string::npos)
                << p.pszName << " " << p.ppszValue[j];
        }
    }
    EXPECT_NE(page.find("-rcfile"), std::string::npos);
}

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
                        ::setenv("OV_LINE", line.c_str(), 1);
                        ::setenv("OV_CWD", cwd.c_str(), 1);
                    }});
    EXPECT_EQ(r.status, 0) << r.err;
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
    EXPECT_EQ(options.size(), 34u);  // 27 options, -rcfile and six modes
    EXPECT_NE(std::find(options.begin(), options.end(), "-rcfile"), options.end());
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Inkjet -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
    EXPECT_EQ(Offers("ovprintconf_tk101 -feed "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk305 -md G"), Words{"Glossy"});
    EXPECT_EQ(Offers("ovprintconf_tk305 -duplexmode "), (Words{"Duplex1", "Normal"}));
    EXPECT_EQ(Offers("ovprintconf_tk305 -brit "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk305 -nosuch "), Words{});
    // Without a capability file: every choice of the entry.
    EXPECT_EQ(Offers("ovprintconf_nosuch -thick "), (Words{"Env", "Regular", "Thick"}));
    EXPECT_EQ(Offers("/usr/local/bin/ovprintconf_tk201 -corm C"), Words{"Color"});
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

TEST(Completion, OffersTheModesAndTheirArguments) {
    if (!ovtest::Exists("/usr/share/bash-completion/bash_completion")) GTEST_SKIP() << "bash-completion missing";
    EXPECT_EQ(Offers("ovprintconf_tk201 --"), (Words{"--dry-run", "--get", "--help", "--json", "--show", "--version"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --get -du"), (Words{"-duplex", "-duplexmode"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --get -md -r"), Words{"-rcfile"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --show -"), Words{"-rcfile"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --help "), Words{});
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -fe"), Words{"-feed"});
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
    EXPECT_EQ(Offers("ovprintconf_tk201 --dry-run -md Plain -fe"), Words{"-feed"});
    // Pairs keep their places without a mode.
    EXPECT_EQ(Offers("ovprintconf_tk201 -md Plain -feed "), (Words{"AutoSelect", "MPTray", "Tray1"}));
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
