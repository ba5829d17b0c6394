// The sample driver tree: its files, and what its models permit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each name is used both in the paths of the sample files and in the name of the program link.
const char* const kModels[] = {"tk101", "tk201", "tk305"};

// For "tk101" this gives tk101/bin/inf/ovtk101func below the sample root.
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
            // Blanks go from the whole line, so spacing around names, commas and braces does not
            // matter to the comparisons below.
            std::erase_if(line, [](char c) { return c == ' ' || c == '\t'; });
            if (line.empty() || line[0] == '#') continue;
            if (line[0] == '[') {
                // Any other section header switches this off again, so only lines of the selection
                // section are checked.
                inSection = line == "[SelectionItem]";
                continue;
            }
            if (!inSection) continue;
            // A line without an equals sign ends up whole in both key and list, and fails one of
            // the checks below.
            const std::string key = line.substr(0, line.find('='));
            const std::string list = line.substr(line.find('=') + 1);
            keys.insert(key);
            int index = -1;
            for (int i = 0; i < RC_PARAM_COUNT; ++i)
                if (key == g_RcInfo.pParams[i].pszName) index = i;
            // This must end the test at once, because index is used on the table in the next line
            // and would still be -1 for an unknown key.
            ASSERT_GE(index, 0) << key;
            const RcParam& p = g_RcInfo.pParams[index];
            ASSERT_EQ(list.front(), '{') << line;
            ASSERT_EQ(list.back(), '}') << line;
            // A key without a fixed list of choices has nothing to compare with; its braces need
            // only open with a quoted item.
            if (p.nCount == 0) {
                EXPECT_EQ(list.substr(1, 1), "\"") << line;
                continue;
            }
            // Cuts off the braces, so {A,B} is split at the comma into A and B.
            std::istringstream items(list.substr(1, list.size() - 2));
            for (std::string item; std::getline(items, item, ',');) {
                bool known = false;
                for (int j = 0; j < p.nCount; ++j) known = known || item == p.ppszValue[j];
                EXPECT_TRUE(known) << key << ": " << item;
            }
        }
        // The set counts a repeated key once, so 27 different keys must be present.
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
        // No setting is given, yet the copy must come out byte for byte as shipped. The same
        // binary serves every model, started through a link whose name carries the model.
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
    // Status 11 is the code for a prohibited item and 12 the one for a value out of range, as
    // ReportError words them. On tk305 a brightness of -25 passes while 26 is refused.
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
        // The run works on a copy, so the sample tree keeps its shipped settings.
        ovtest::WriteFile(copy, ovtest::ReadFile(SampleRc(c.model)));
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-rcfile", copy});
        const ovtest::RunResult r = ovtest::Run(program, args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The requested value must appear in the file exactly when the run succeeded. A3 is the
        // exception: it is expected even after tk101 refuses it with 11, so finding it there does
        // not mean that the refused run wrote anything.
        EXPECT_EQ(ovtest::ReadFile(copy).find(c.args[1]) != std::string::npos, c.status == 0 || c.args[1] == "A3");
    }
}

}  // namespace
