// The man page as man renders it: every option, key and value.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ov_version.h"  // the version the build configured
#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/cmdline.h"
#include "tool/mode_table.h"

namespace fs = std::filesystem;

namespace {

// This searches the roff source the build wrote, not the rendered page, so it runs without man.
// The tool's own table drives it: an option added there fails here until the page names it.
TEST(ManPage, NamesEveryOptionKeyAndValue) {
    const std::string page = ovtest::ReadFile(std::string(OV_BINARY_DIR) + "/man/ovprintconf.1");
    // The page writes a hyphen as \- so that it renders as a plain minus; -md is therefore looked
    // for as \-md.
    const auto escaped = [](std::string_view text) {
        std::string out;
        for (const char c : text) {
            if (c == '-') out += '\\';
            out += c;
        }
        return out;
    };
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& p = g_RcInfo.pParams[i];
        // The blank and quote after the option end it, so a longer option with the same beginning
        // does not count.
        EXPECT_NE(page.find(".BI \"" + escaped(p.pszOption) + " \""), std::string::npos) << p.pszOption;
        EXPECT_NE(page.find(std::string("Key \\fB") + p.pszName + "\\fR"), std::string::npos) << p.pszName;
        for (int j = 0; j < p.nCount; ++j) {
            // The value and its display text must stand on adjacent lines, which ties each value
            // to its own description.
            EXPECT_NE(page.find(std::string(".B ") + p.ppszValue[j] + "\n" + escaped(p.ppszDisplay[j]) + "\n"),
                      std::string::npos)
                << p.pszName << " " << p.ppszValue[j];
        }
    }
    EXPECT_NE(page.find("-rcfile"), std::string::npos);
}

TEST(ManPage, RendersTheDriverRootAndTheRangeSyntax) {
    const std::string page = ovtest::ReadFile(std::string(OV_BINARY_DIR) + "/man/ovprintconf.1");
    // No at sign may occur anywhere, so a literal one in the page's text would fail here too. This
    // comes before the skip and runs on machines without man.
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder is left";
    if (!ovtest::Exists("/usr/bin/man")) GTEST_SKIP() << "man missing";
    // The argument after the script becomes $0, so the shell never parses the path. The width of
    // 200 keeps the long driver paths searched for below from being broken over two lines.
    const ovtest::RunResult r = ovtest::Run(
        "/bin/sh", {"-c", "MANWIDTH=200 man -P cat -l \"$0\"", std::string(OV_BINARY_DIR) + "/man/ovprintconf.1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string(OV_DRIVER_ROOT) + "/model/bin/inf/ovmodelfunc"), std::string::npos);
    EXPECT_NE(r.out.find(std::string(OV_DRIVER_ROOT) + "/model/bin/inf/ovmodelrc"), std::string::npos);
    EXPECT_NE(r.out.find("key={\"low~high\"}"), std::string::npos);
    // The two literals are joined at compile time, so the version macro has to expand to a string
    // literal.
    EXPECT_NE(r.out.find("ovprintconf " OVPRINTCONF_VERSION), std::string::npos);
}

TEST(ManPage, EveryModeHeadingStandsOnOneLine) {
    if (!ovtest::Exists("/usr/bin/man")) GTEST_SKIP() << "man missing";
    // man --warnings does not see a heading broken over two lines: the
    // rendered text does.
    const ovtest::RunResult r = ovtest::Run(
        "/bin/sh", {"-c", "MANWIDTH=80 man -P cat -l \"$0\" 2>&1", std::string(OV_BINARY_DIR) + "/man/ovprintconf.1"});
    ASSERT_EQ(r.status, 0) << r.out;
    for (const std::string heading :
         {"--show [-rcfile path]", "--get option|key [-rcfile path]", "--json [-rcfile path]", "--choices [option|key]",
          "--reset [option|key ...] [-rcfile path]", "--dry-run [option value ...] [-rcfile path]",
          "--hints arguments ..."}) {
        // A newline on both sides means the heading fills its line after the indent of seven; one
        // wrapped at 80 columns is not found.
        EXPECT_NE(r.out.find("\n       " + heading + "\n"), std::string::npos) << heading;
    }
    // Every mode word and flag of the tool's table has its heading.
    for (const std::string_view word : ov::ModeWords()) {
        // Only the start of the line is compared, as the table's word comes without its arguments.
        EXPECT_NE(r.out.find("\n       " + std::string(word)), std::string::npos) << word;
    }
    // The command sends standard error into the output, so man's own complaints are seen here.
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
}

// The SYNOPSIS is the table's: a line for each mode --help lists, as
// --help writes it.
TEST(ManPage, SynopsisIsTheTablesUsage) {
    if (!ovtest::Exists("/usr/bin/man")) GTEST_SKIP() << "man missing";
    const ovtest::RunResult r = ovtest::Run(
        "/bin/sh", {"-c", "MANWIDTH=200 man -P cat -l \"$0\"", std::string(OV_BINARY_DIR) + "/man/ovprintconf.1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t nStart = r.out.find("\nSYNOPSIS\n");
    const std::size_t nEnd = r.out.find("\nDESCRIPTION\n");
    // Without this stop, a missing heading would leave npos in the sums below: npos + 10 wraps
    // round to 9 and the wrong text would be compared.
    ASSERT_TRUE(nStart != std::string::npos && nEnd != std::string::npos);
    std::vector<std::string> page;
    // Ten is the length of the SYNOPSIS heading with its two newlines, so the text starts on the
    // line after it.
    std::istringstream synopsis(r.out.substr(nStart + 10, nEnd - nStart - 10));
    for (std::string line; std::getline(synopsis, line);) {
        if (line.find_first_not_of(' ') != std::string::npos) page.push_back(line.substr(line.find_first_not_of(' ')));
    }
    std::vector<std::string> help;
    std::istringstream usage(ov::HelpText());
    // The usage lines of the help end at its first empty line. Each must contain both ovprintconf_
    // and <model>, or substr or replace throws and the test fails.
    for (std::string line; std::getline(usage, line) && !line.empty();) {
        line = line.substr(line.find("ovprintconf_"));
        line.replace(line.find("<model>"), 7, "model");
        help.push_back(line);
    }
    // Vectors compare in order, so a mode that is missing, extra or moved fails.
    EXPECT_EQ(page, help);
}

// The signals that remove a save's scratch file before they end the run:
// the man page names those replacement.h states, SIGSTKFLT among them.
TEST(ManPage, NamesTheEndingSignalsTheSaveStates) {
    // Collects the signal names between two phrases as a set, so order and repeats do not matter.
    // If the opening phrase is gone, the check names it and substr then throws.
    const auto signals = [](const std::string& text, const std::string& from, const std::string& until) {
        const std::size_t nFrom = text.find(from);
        const std::size_t nUntil = text.find(until, nFrom);
        EXPECT_NE(nFrom, std::string::npos) << from;
        EXPECT_NE(nUntil, std::string::npos) << until;
        std::set<std::string> names;
        const std::string list = text.substr(nFrom, nUntil - nFrom);
        for (std::size_t n = list.find("SIG"); n != std::string::npos; n = list.find("SIG", n + 3)) {
            names.insert(list.substr(n, list.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ", n) - n));
        }
        return names;
    };
    // Each opening phrase has to stay unbroken on one line of its file, because find does not
    // match across a line break.
    const std::set<std::string> page = signals(ovtest::ReadFile(std::string(OV_SOURCE_DIR) + "/man/ovprintconf.1.in"),
                                               "Every signal whose default action ends the process", "real-time");
    const std::set<std::string> code =
        signals(ovtest::ReadFile(std::string(OV_SOURCE_DIR) + "/src_header/replacement.h"),
                "Every signal whose default action ends the", "real-time");
    EXPECT_EQ(page, code);
    // Two empty sets would be equal as well; this proves that names were really found.
    EXPECT_TRUE(page.contains("SIGSTKFLT"));
}

}  // namespace
