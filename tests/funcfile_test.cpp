// The capability file loader and its two entry handlers.
#include "src_header/funcfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/text.h"
#include "tests/support/memory_file.h"

namespace {

// Positions in g_RcInfo.pParams, so they must follow the order of the parameter table: if an entry
// moves there, these tests read another parameter.
constexpr int kMedia = 0, kPaperSource = 5, kDuplex = 16, kBrightness = 21, kContrast = 22;

// The loader and both handlers write to the global g_RcInfo. Each test fills it through Load or by
// calling a handler on one entry, then reads it back with Permitted and Bounds.
class FuncFile : public ::testing::Test {
protected:
    // Reset on both sides of a test, so that neither earlier flags and bounds nor the ones set
    // here leak through the global table.
    void SetUp() override { ov::ResetRcInfo(); }
    void TearDown() override { ov::ResetRcInfo(); }
    static void Load(const std::string& text) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        // The loader returns false on success. A failed ASSERT leaves only this helper, and the
        // calling test runs on.
        ASSERT_FALSE(ov::LoadFuncFd(fd.Get(), &g_RcInfo));
    }
    // The value names of entry i whose flag is 1.
    static std::vector<std::string> Permitted(int i) {
        // Names come in the table's order, not the file's, and a value listed twice shows up once
        // because it has a single flag.
        std::vector<std::string> names;
        const RcParam& p = g_RcInfo.pParams[i];
        for (int j = 0; j < p.nCount; ++j)
            if (p.nEnable[j] == 1) names.emplace_back(p.ppszValue[j]);
        return names;
    }
    static std::pair<int, int> Bounds(int i) { return {g_RcInfo.pParams[i].nMin, g_RcInfo.pParams[i].nMax}; }
};

using Names = std::vector<std::string>;

TEST_F(FuncFile, SelectionSectionSetsFlagsAndBounds) {
    Load(
        "# model capabilities\n"
        "[Other]\n"
        "Media={Glossy}\n"
        "[ Selection Item ]\n"
        "Media = { Plain , Inkjet , Glossy , Nonsense , Plain }\n"
        "PaperSource={AutoSelect,Tray1,MPTray}\n"
        "Brightness={\"-20~20\"}\n"
        "Contrast={\"20~-20\"}tail\n"
        "Unknown={a}\n"
        "[Later]\n"
        "Duplex={None}\n");
    EXPECT_EQ(Permitted(kMedia), (Names{"Plain", "Inkjet", "Glossy"}));
    EXPECT_EQ(Permitted(kPaperSource), (Names{"AutoSelect", "Tray1", "MPTray"}));
    EXPECT_EQ(Bounds(kBrightness), std::make_pair(-20, 20));
    EXPECT_EQ(Bounds(kContrast), std::make_pair(-20, 20));
    // The Duplex line stands under [Later], so it is skipped and the three values that a reset
    // permits remain.
    EXPECT_EQ(Permitted(kDuplex), (Names{"None", "DuplexNoTumble", "DuplexTumble"}));
}

TEST_F(FuncFile, OnlyTheExactHeaderOpensTheSection) {
    for (const char* header : {"[SelectionItem]x\n", "[SelectionItem]\r\r\n", "[selectionitem]\n", "SelectionItem\n"}) {
        SCOPED_TRACE(header);
        // The checks below expect the reset state: no media, three duplex values, bounds 0 and 0.
        // An entry read under a refused header would show up against it.
        ov::ResetRcInfo();
        Load(std::string(header) + "Media={Plain}\nDuplex={None}\nBrightness={\"-5~5\"}\n");
        EXPECT_EQ(Permitted(kMedia), Names{});
        EXPECT_EQ(Permitted(kDuplex).size(), 3u);
        EXPECT_EQ(Bounds(kBrightness), std::make_pair(0, 0));
    }
}

TEST_F(FuncFile, CrLfLineEndingsGrantWhatTheFileLists) {
    // One CR before the line feed is dropped, and so is one that ends the file without a line
    // feed. Two of them spoil a header, as the test above shows.
    Load("[SelectionItem]\r\nMedia={Plain,Inkjet}\r\nBrightness={\"-5~5\"}\r\nDuplex={None}\r");
    EXPECT_EQ(Permitted(kMedia), (Names{"Plain", "Inkjet"}));
    EXPECT_EQ(Permitted(kDuplex), Names{"None"});
    EXPECT_EQ(Bounds(kBrightness), std::make_pair(-5, 5));
}

TEST_F(FuncFile, SectionCanBeOpenedAgainAndTheLastListWins) {
    // The second Media list replaces Plain instead of adding to it. The line under [X] is skipped,
    // and the last one has no brace, so it changes nothing.
    Load("[SelectionItem]\nMedia={Plain}\n[X]\nMedia={Inkjet}\n[SelectionItem]\nMedia={Glossy}\nMedia=Plain\n");
    EXPECT_EQ(Permitted(kMedia), Names{"Glossy"});
}

TEST_F(FuncFile, BraceListItems) {
    const std::pair<const char*, Names> cases[] = {
        {"{}", {}},
        {"{Plain,Inkjet", {"Plain"}},           // the last item has no closing brace
        {"{Plain}Inkjet,Glossy}", {"Glossy"}},  // "Plain}Inkjet" names no choice
        {"{Plain,,Inkjet}", {"Plain", "Inkjet"}},
        {"Plain,Inkjet}", {"PlainDuplex"}},  // not a list: nothing changes
        {"{\"0~5\"}", {}},
    };
    for (const auto& [value, names] : cases) {
        SCOPED_TRACE(value);
        ov::ResetRcInfo();
        // Flag 0, PlainDuplex, is set beforehand to tell a list that permits nothing from a value
        // that is no list: "{}" clears it, while "Plain,Inkjet}" leaves it standing.
        g_RcInfo.pParams[kMedia].nEnable[0] = 1;
        EntrySelectList(&g_RcInfo.pParams[kMedia], value);
        EXPECT_EQ(Permitted(kMedia), names);
    }
}

TEST_F(FuncFile, QuotedRanges) {
    struct Case {
        const char* value;
        int min, max;  // the entry starts at 3..4
    };
    // A missing number counts as 0 and the ends are put in order: "5~" reads as 5 and 0, giving 0
    // to 5. In the last case 4294967295 wraps to -1, which is already below 1, so nothing is
    // swapped.
    const Case cases[] = {
        {"{\"-20~20\"}", -20, 20},
        {"{\"20~-20\"}", -20, 20},
        {"{\"~5\"}", 0, 5},
        {"{\"5~\"}", 0, 5},
        {"{\"1~2\"", 1, 2},
        {"{\"7~7\"}tail", 7, 7},
        {"{-20~20}", 3, 4},
        {"\"-20~20\"", 3, 4},
        {"{\"-20~20}", 3, 4},
        {"{\"-2020\"}", 3, 4},
        {"{\"", 3, 4},
        {"{", 3, 4},
        {"{Plain,Inkjet}", 3, 4},
        {"{\"70000~-70000\"}", ov::Narrow16(-70000), ov::Narrow16(70000)},
        {"{\"4294967295~1\"}", -1, 1},  // compared as 32-bit numbers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        RcParam& p = g_RcInfo.pParams[kBrightness];
        // Set again for each case, as the entry is shared: a refused value must leave exactly 3
        // and 4, not the result of the case before.
        p.nMin = 3;
        p.nMax = 4;
        EntrySelectRange(kBrightness, &p, c.value);
        EXPECT_EQ(Bounds(kBrightness), std::make_pair(c.min, c.max));
    }
}

TEST_F(FuncFile, HandlerIsChosenByTheEntrysKind) {
    // Each value has a form that its entry's kind does not take: a range for a list, a list for a
    // range, and a bare word without braces. All three entries end as the reset left them.
    Load("[SelectionItem]\nMedia={\"1~2\"}\nBrightness={Plain,Inkjet}\nPaperSource=Tray1\n");
    EXPECT_EQ(Permitted(kMedia), Names{});
    EXPECT_EQ(Bounds(kBrightness), std::make_pair(0, 0));
    EXPECT_EQ(Permitted(kPaperSource), Names{});
}

}  // namespace
