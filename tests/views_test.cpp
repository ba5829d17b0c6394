// What the views make of a settings record: the choices a model offers,
// --show's line with what the file says, and a dry run's changes.
#include "tool/views.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src_header/funcfile.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"
#include "tests/support/test_support.h"

namespace {

class Views : public ::testing::Test {
protected:
    void SetUp() override {
        ov::ResetRcInfo();
        std::strcpy(g_RcInfo.szModel, "tk201");
        std::strcpy(g_RcInfo.szPrinter, "tk201");
        // The model permits two papers and three paper sources.
        EntrySelectList(&g_RcInfo.pParams[kMedia], "{Plain,Glossy}");
        EntrySelectList(&g_RcInfo.pParams[kSource], "{AutoSelect,Tray1,MPTray}");
    }
    void TearDown() override { ov::ResetRcInfo(); }
    static constexpr int kMedia = 0, kSource = 5, kBrightness = 21;
};

TEST_F(Views, ChoicesAreThePermittedOnes) {
    EXPECT_EQ(ov::ChoicesText(g_RcInfo, kMedia), "Plain\nGlossy\n");
    EXPECT_EQ(ov::ChoicesText(g_RcInfo, kSource), "AutoSelect\nTray1\nMPTray\n");
    EXPECT_EQ(ov::ChoicesText(g_RcInfo, kBrightness), "");  // a number has none
}

TEST_F(Views, ShowMarksTheCurrentChoiceAndWhatTheFileSaysOtherwise) {
    ov::StoredText stored;
    stored.entries[kMedia] = "Glosy";  // names no choice: the default stays
    const std::string show = ov::ShowText(g_RcInfo, stored);
    EXPECT_TRUE(show.starts_with("-md/Media: *PlainDuplex(not permitted) Plain Glossy (file: Glosy)\n")) << show;
    EXPECT_NE(show.find("-feed/PaperSource: *AutoSelect Tray1 MPTray\n"), std::string::npos) << show;
    EXPECT_NE(show.find("\n-brit/Brightness: 0 (range 0..0)\n"), std::string::npos) << show;
}

TEST_F(Views, ChangesNameEveryKeyTheWriteWouldChange) {
    ov::StoredText stored;
    ov::ValueBuffer buf{};
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        stored.entries[static_cast<std::size_t>(i)] = std::string(ov::ValueText(g_RcInfo, i, buf));
    }
    stored.resolution = "300";  // PlainNormal's line says 600
    EXPECT_EQ(ov::ChangesText(g_RcInfo, stored), "OVResolution: 300 -> 600\n");
    stored.entries[kMedia].reset();
    stored.entries[kBrightness] = "007";
    EXPECT_EQ(ov::ChangesText(g_RcInfo, stored),
              "Media: (missing) -> PlainDuplex\nOVResolution: 300 -> 600\nBrightness: 007 -> 0\n");
}

}  // namespace
