// The settings table: lookups, kinds and the two setters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/text.h"
#include "tests/support/test_support.h"

namespace {

class Table : public ::testing::Test {
protected:
    void SetUp() override { ov::ResetRcInfo(); }
    void TearDown() override { ov::ResetRcInfo(); }
    RcParam& Entry(int i) { return g_RcInfo.pParams[i]; }
};

constexpr int kMedia = 0, kPaperSource = 5, kDuplex = 16, kBrightness = 21;

// The entries' names, choices and defaults are held by the golden listing
// and the default file; here, what every entry of the record starts with.
TEST_F(Table, EveryEntryStartsWithItsDefaultAndNoBounds) {
    ASSERT_EQ(g_RcInfo.nParamCount, RC_PARAM_COUNT);
    std::vector<std::string> prePermitted;
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& p = Entry(i);
        SCOPED_TRACE(p.pszName);
        EXPECT_EQ(p.nCount == 0, GetParamType(i, &g_RcInfo) == PARAM_TYPE_NUMBER);
        EXPECT_EQ(p.nIndex < 0, p.nCount == 0);  // a selection has its default choice
        EXPECT_EQ(p.ppszValue == nullptr, p.nCount == 0);
        EXPECT_EQ(p.nMin, 0);
        EXPECT_EQ(p.nMax, 0);
        EXPECT_EQ(p.nValue, 0);
        // Every choice permitted before the capability file is read, or none.
        for (int j = 0; j < RC_MAX_CHOICES; ++j) EXPECT_EQ(p.nEnable[j], j < p.nCount ? p.nEnable[0] : 0) << j;
        if (p.nCount > 0 && p.nEnable[0] == 1) prePermitted.emplace_back(p.pszName);
    }
    EXPECT_EQ(prePermitted,
              (std::vector<std::string>{"Duplex", "OVDuplexMode", "OVReduceSmudgeDx", "OVReduceSmudgeSx"}));
    EXPECT_EQ(g_RcInfo.nBaseConstraints, 2);
    EXPECT_EQ(g_RcInfo.nConstraints, 2);
}

TEST_F(Table, KindIsFixedByPosition) {
    const std::pair<int, int> cases[] = {{-1, 3}, {0, 0},  {5, 0},  {20, 0},  {21, 1},
                                         {25, 1}, {26, 0}, {27, 3}, {100, 3}, {-2147483647 - 1, 3}};
    for (const auto& [index, kind] : cases) EXPECT_EQ(GetParamType(index, &g_RcInfo), kind) << index;

    RcInfo shorter = g_RcInfo;
    shorter.nParamCount = 10;
    EXPECT_EQ(GetParamType(9, &shorter), PARAM_TYPE_LIST);
    EXPECT_EQ(GetParamType(10, &shorter), PARAM_TYPE_INVALID);
    EXPECT_EQ(GetParamType(21, &shorter), PARAM_TYPE_INVALID);
}

TEST_F(Table, FindParamByKeySplitsAtTheFirstEqualsSign) {
    struct Case {
        const char* line;
        int index;
        const char* value;
    };
    for (const Case& c :
         {Case{"Media=Plain", 0, "Plain"}, Case{"media=Plain", -1, "Plain"}, Case{"Log=a=b", 26, "a=b"},
          Case{"=x", -1, "x"}, Case{"BlueKey=", 25, ""}, Case{"Media", -2, "untouched"}, Case{"", -2, "untouched"}}) {
        SCOPED_TRACE(c.line);
        char value[RC_LINE_SIZE] = "untouched";
        EXPECT_EQ(FindParamByKey(c.line, value), c.index);
        EXPECT_STREQ(value, c.value);
    }
}

TEST_F(Table, FindParamByOptionMatchesExactly) {
    const std::pair<const char*, int> cases[] = {{"-md", 0},  {"-log", 26}, {"-brit", 21}, {"-rcfile", -1},
                                                 {"-MD", -1}, {"md", -1},   {"", -1},      {"-md ", -1}};
    for (const auto& [option, index] : cases) EXPECT_EQ(FindParamByOption(option), index) << option;
}

TEST_F(Table, SetSelectParam) {
    // Not pre-permitted: refused with the check on, and no choice remains.
    EXPECT_EQ(SetSelectParam(kPaperSource, "Tray2", &g_RcInfo, 1), -2);
    EXPECT_EQ(Entry(kPaperSource).nIndex, -1);
    // Wrong letter case names no choice and changes nothing.
    Entry(kPaperSource).nIndex = 0;
    EXPECT_EQ(SetSelectParam(kPaperSource, "tray2", &g_RcInfo, 1), -1);
    EXPECT_EQ(Entry(kPaperSource).nIndex, 0);
    // With the check off, permissions play no part.
    EXPECT_EQ(SetSelectParam(kPaperSource, "Tray2", &g_RcInfo, 0), 0);
    EXPECT_EQ(Entry(kPaperSource).nIndex, 2);
    // Pre-permitted.
    EXPECT_EQ(SetSelectParam(kDuplex, "DuplexTumble", &g_RcInfo, 1), 0);
    EXPECT_EQ(Entry(kDuplex).nIndex, 2);
    // Only a flag of exactly 1 permits.
    Entry(kMedia).nEnable[2] = 2;
    EXPECT_EQ(SetSelectParam(kMedia, "Inkjet", &g_RcInfo, 1), -2);
    Entry(kMedia).nEnable[2] = 1;
    EXPECT_EQ(SetSelectParam(kMedia, "Inkjet", &g_RcInfo, 1), 0);
    EXPECT_EQ(Entry(kMedia).nIndex, 2);
    // An entry without choices.
    EXPECT_EQ(SetSelectParam(kBrightness, "0", &g_RcInfo, 0), -1);
    EXPECT_EQ(Entry(kBrightness).nIndex, -1);
}

// Every key and every built-in choice is found by its exact name, and
// nothing that differs from one by a byte, a prefix or an extension is.
TEST_F(Table, EveryNameIsFoundExactly) {
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = Entry(i);
        const std::string key = param.pszName;
        EXPECT_EQ(ov::FindKey(key, &g_RcInfo), i) << key;
        for (const std::string& near : {key + "x", key.substr(0, key.size() - 1), key.substr(1), "x" + key}) {
            EXPECT_EQ(ov::FindKey(near, &g_RcInfo), SET_NOT_FOUND) << near;
        }
        for (int j = 0; j < param.nCount; ++j) {
            const std::string value = param.ppszValue[j];
            EXPECT_EQ(ov::FindChoice(param, value), j) << key << '=' << value;
            std::string changed = value;
            changed.back() = static_cast<char>(changed.back() ^ 0x20);
            for (const std::string& near : {value + "x", value.substr(0, value.size() - 1), changed}) {
                const int found = ov::FindChoice(param, near);
                EXPECT_TRUE(found == SET_NOT_FOUND || param.ppszValue[found] == near) << key << '=' << near;
            }
        }
    }
}

// Numbers read without a call are the numbers strtoll reads.
TEST(Decimal, ReadsAsStrtollDoes) {
    std::vector<std::string> texts = {"0",
                                      "-0",
                                      "5",
                                      "-12",
                                      "+7",
                                      " 3",
                                      "12ab",
                                      "-",
                                      "",
                                      "x1",
                                      "2147483648",
                                      "-2147483649",
                                      "99999999999999999999",
                                      "123456789012345678",
                                      "1234567890123456789",
                                      "-999999999999999999"};
    std::mt19937 random(26);
    for (int k = 0; k < 2000; ++k) {
        std::string text;
        const int n = static_cast<int>(random() % 22);
        for (int c = 0; c < n; ++c) text += "0123456789-+ x"[random() % 14];
        texts.push_back(text);
    }
    for (const std::string& text : texts) {
        const long long n = std::strtoll(text.c_str(), nullptr, 10);
        EXPECT_EQ(ov::ParseDecimal32(text.c_str()), static_cast<int32_t>(static_cast<uint32_t>(n))) << text;
    }
}

TEST_F(Table, SetNumericalParamReadsLikeStrtolAndNarrows) {
    struct Case {
        const char* text;
        int check;
        int16_t min, max;
        int result;
        int16_t stored;  // nValue afterwards; it starts at 77
    };
    const Case cases[] = {
        {"0", 1, 0, 0, 0, 0},
        {"5", 1, 0, 0, -3, 77},
        {"-20", 1, -20, 20, 0, -20},
        {"21", 1, -20, 20, -3, 77},
        // The settings file: read as strtol reads it, narrowed, no bounds.
        {"12abc", 0, 0, 0, 0, 12},
        {"  \t-7", 0, 0, 0, 0, -7},
        {"+9", 0, 0, 0, 0, 9},
        {"", 0, 0, 0, 0, 0},
        {"70000", 0, 0, 0, 0, 4464},  // low 16 bits
        {"32768", 0, 0, 0, 0, -32768},
        {"4294967295", 0, 0, 0, 0, -1},  // low 32 bits are -1
        {"2147483647", 0, 0, 0, 0, -1},
        {"-2147483649", 0, 0, 0, 0, -1},
        // The command line: a whole decimal integer, else not a number.
        {"abc", 1, 0, 0, -1, 77},
        {"", 1, 0, 0, -1, 77},
        {"12abc", 1, 0, 20, -1, 77},
        {"0x10", 1, 0, 20, -1, 77},
        {"5.5", 1, 0, 20, -1, 77},
        {"5 ", 1, 0, 20, -1, 77},
        {"+", 1, 0, 0, -1, 77},
        {"-", 1, 0, 0, -1, 77},
        {" 5", 1, 0, 20, 0, 5},
        {"+5", 1, 0, 20, 0, 5},
        {"-0", 1, 0, 0, 0, 0},
        {"007", 1, 0, 20, 0, 7},
        // Beyond 32 bits is out of range, however the low bits fall.
        {"4294967296", 1, 0, 0, -3, 77},
        {"4294967301", 1, 0, 20, -3, 77},
        {"99999999999999999999", 1, -1, -1, -3, 77},
        {"-2147483649", 1, 0, 0, -3, 77},
        // Within 32 bits, compared with the bounds before narrowing.
        {"2147483647", 1, -32768, 32767, -3, 77},
        {"-2147483648", 1, -32768, 32767, -3, 77},
        {"2147483647", 1, 0, 0, -3, 77},
        {"70000", 1, -32768, 32767, -3, 77},
        {"-32768", 1, -32768, 32767, 0, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.check ? " checked" : ""));
        RcParam& p = Entry(kBrightness);
        p.nMin = c.min;
        p.nMax = c.max;
        p.nValue = 77;
        EXPECT_EQ(SetNumericalParam(kBrightness, c.text, &g_RcInfo, c.check), c.result);
        EXPECT_EQ(p.nValue, c.stored);
    }
}

TEST(TableDeath, MissingRecordIsAProgrammingError) {
    EXPECT_DEATH(GetParamType(0, nullptr), "assertion failed: pRcInfo != nullptr");
}

}  // namespace
