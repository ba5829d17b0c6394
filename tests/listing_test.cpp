// The listing printed for a call without arguments, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::ScratchModel;

// One golden file serves several models and scratch directories, since what varies between runs
// stands in it as placeholders: the driver root, the printer's name and the path the tool was
// started by.
std::string Expected(const std::string& golden, const std::string& printer, const std::string& program) {
    return ovtest::ReplaceAll(ReadFile(std::string(OV_SOURCE_DIR) + "/tests/data/" + golden),
                              {{"@ROOT@", ovtest::DriverRoot()}, {"@PRINTER@", printer}, {"@PROGRAM@", program}});
}

struct ListingCase {
    const char* model;  // "" for a scratch name
    const char* golden;
};

// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// ListingCase; without it a failure would show the struct's raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << (*c.model ? c.model : "ordinary") << " " << c.golden; }

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, ShowsEveryOptionAndChoiceTheModelOffers) {
    ScratchModel model(GetParam().model);
    // Permissions and current settings play no part in the listing.
    model.WriteFunc("[SelectionItem]\nMedia={Plain}\nPaperSource={}\n");
    model.WriteRc(DefaultRc(model.Name(), {"Media=Plain"}));
    const ovtest::RunResult r = model.Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, Expected(GetParam().golden, model.Name(), model.Program()));
}

INSTANTIATE_TEST_SUITE_P(
    Models, Listing,
    ::testing::Values(ListingCase{"", "usage_ordinary.txt"}, ListingCase{"tk101", "usage_no_paper_source.txt"},
                      ListingCase{"tk108", "usage_no_paper_source.txt"}, ListingCase{"tk201", "usage_no_tray2.txt"},
                      ListingCase{"tk210", "usage_no_tray2.txt"}, ListingCase{"tk109", "usage_ordinary.txt"}),
    [](const ::testing::TestParamInfo<ListingCase>& param) {
        // A test name may not be empty, so the case without a model takes the word PrintTo uses.
        return std::string(*param.param.model ? param.param.model : "ordinary");
    });

// The tool runs under the scratch model's name while the settings name tk202, with blanks inside
// the brackets. The header decides the printer and the choices listed; only the program path keeps
// the scratch name.
TEST(ListingOf, PrinterNamedByTheSettingsHeader) {
    ScratchModel model;
    model.WriteFunc("");
    model.WriteRc("[ tk202 ]\n");
    const ovtest::RunResult r = model.Run({});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Expected("usage_no_tray2.txt", "tk202", model.Program()));
}

TEST(ListingOf, ProgramPathShownSafely) {
    // The program's path is argument 0, which whoever starts it chooses: an
    // escape sequence in a directory's name must not reach the terminal.
    ScratchModel model;
    model.WriteFunc("");
    model.WriteRc(DefaultRc(model.Name()));
    // The hex escape ends at the bracket, which is no hex digit, so the name holds the single byte
    // 1b. The listing shows it as four characters, a backslash and x1b.
    const std::string dir = model.Scratch() / "a\x1b[2Jb";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string program = dir + "/ovprintconf_" + model.Name();
    ASSERT_EQ(::symlink(ovtest::ToolBinary().c_str(), program.c_str()), 0);
    const ovtest::RunResult r = ovtest::Run(program, {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    const std::string shown = model.Scratch() / "a\\x1b[2Jb/ovprintconf_" + model.Name();
    EXPECT_EQ(r.out, Expected("usage_ordinary.txt", model.Name(), shown));
}

// The first run has good settings, so the absent function file alone gives status 1. Then that
// file exists, though empty, and settings without a header give status 5. Neither run prints part
// of a listing before its error.
TEST(ListingOf, NothingWhenAFileCannotBeRead) {
    ScratchModel model;
    model.WriteRc(DefaultRc(model.Name()));
    const ovtest::RunResult noFunc = model.Run({});
    EXPECT_EQ(noFunc.status, 1);
    EXPECT_EQ(noFunc.out, "");
    EXPECT_EQ(noFunc.err, "Error: " + model.FuncPath() + " :cannot open file !!\n");

    model.WriteFunc("");
    model.WriteRc("Media=Plain\n");
    const ovtest::RunResult malformed = model.Run({});
    EXPECT_EQ(malformed.status, 5);
    EXPECT_EQ(malformed.out, "");
    EXPECT_EQ(malformed.err, "Error: invalid printer name at rc-file !!\n");
}

}  // namespace
