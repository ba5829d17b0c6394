// Settings queries and the constraint list, through the public header.
#include <gtest/gtest.h>

#include <string>

#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"

namespace {

// Checks what the query functions return for the global record g_RcInfo, and how its constraint
// list grows, deduplicates and shrinks back. Tests set up an entry through SetSelectParam or by
// writing its fields, then call a query and compare the result. Since that record is shared, the
// Query fixture resets it before and after each test, and Constraints inherits this. The
// IsValueInList tests need no record, because they pass their own text. The constants are
// positions in pParams, so they must follow the table's order.
constexpr int kMedia = 0, kPaperType = 3, kPaperSource = 5, kBrightness = 21;

class Query : public ::testing::Test {
protected:
    void SetUp() override { ov::ResetRcInfo(); }
    void TearDown() override { ov::ResetRcInfo(); }
    RcParam& Entry(int i) { return g_RcInfo.pParams[i]; }
    // GetParamItemValue into a buffer of exactly nSize characters.
    static std::pair<int, std::string> ItemValue(int index, int nSize) {
        // A zero or negative size still gets one real character, while nSize itself is passed on
        // unchanged, so the function sees the odd size.
        std::string buf(static_cast<size_t>(nSize > 0 ? nSize : 1), '#');
        const int result = GetParamItemValue(index, &g_RcInfo, buf.data(), nSize);
        // On failure the buffer is left out of the comparison; only the result code counts then.
        return {result, result == 0 ? std::string(buf.c_str()) : ""};
    }
};

// "PlainDuplex" has 11 characters and needs 12 with its terminator, yet 12 is refused and 13
// accepted.
TEST_F(Query, ItemValueOfASelectionNeedsOneSpareCharacter) {
    EXPECT_EQ(ItemValue(kMedia, 13), std::make_pair(0, std::string("PlainDuplex")));
    EXPECT_EQ(ItemValue(kMedia, 12), std::make_pair(-1, std::string()));
    EXPECT_EQ(ItemValue(kMedia, -5), std::make_pair(-1, std::string()));
    EXPECT_EQ(ItemValue(kMedia, -2147483647 - 1), std::make_pair(-1, std::string()));
    // With room for 100 characters, the size cannot cause these failures: the index selects no
    // choice, or the position lies outside 0 to 26.
    Entry(kMedia).nIndex = -1;
    EXPECT_EQ(ItemValue(kMedia, 100).first, -1);
    Entry(kMedia).nIndex = 14;
    EXPECT_EQ(ItemValue(kMedia, 100).first, -1);
    EXPECT_EQ(ItemValue(27, 100).first, -1);
    EXPECT_EQ(ItemValue(-1, 100).first, -1);
}

TEST_F(Query, ItemValueOfANumberMustLieWithinItsBounds) {
    struct Case {
        int16_t min, max, value;
        int size;
        int result;
        const char* text;
    };
    // The spare character applies here too: "-5" takes 2 + 1 + 1 = 4. Bounds are inclusive, and
    // reversed ones such as 5 to -5 admit nothing.
    const Case cases[] = {
        {0, 0, 0, 3, 0, "0"},       {0, 0, 0, 2, -1, ""},
        {-20, 20, -5, 4, 0, "-5"},  {-20, 20, -5, 3, -1, ""},
        {-20, 20, 30, 100, -1, ""}, {-20, 20, -21, 100, -1, ""},
        {5, -5, 0, 100, -1, ""},    {-32768, 32767, -32768, 8, 0, "-32768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Entry(kBrightness).nMin = c.min;
        Entry(kBrightness).nMax = c.max;
        Entry(kBrightness).nValue = c.value;
        EXPECT_EQ(ItemValue(kBrightness, c.size), std::make_pair(c.result, std::string(c.text)));
    }
}

TEST_F(Query, InnerValueOfTheCurrentChoice) {
    // PaperType's choices are not permitted after a reset, so the check is turned off with 0.
    ASSERT_EQ(SetSelectParam(kPaperType, "OvA4_B", &g_RcInfo, 0), 0);
    EXPECT_EQ(GetPjpInnerValue(kPaperType, &g_RcInfo), 9);
    ASSERT_EQ(SetSelectParam(kPaperType, "A4", &g_RcInfo, 0), 0);
    // Two choices may share one inner value, so 9 does not lead back to a single name.
    EXPECT_EQ(GetPjpInnerValue(kPaperType, &g_RcInfo), 9);
    ASSERT_EQ(SetSelectParam(kPaperType, "IndiaLegal", &g_RcInfo, 0), 0);
    EXPECT_EQ(GetPjpInnerValue(kPaperType, &g_RcInfo), 310);
    EXPECT_EQ(GetPjpInnerValue(kMedia, &g_RcInfo), 9);
}

TEST_F(Query, ValueByName) {
    EXPECT_STREQ(GetParamValueByName("Media", &g_RcInfo), "PlainDuplex");
    EXPECT_STREQ(GetParamValueByName("Log", &g_RcInfo), "OFF");
    EXPECT_EQ(GetParamValueByName("media", &g_RcInfo), nullptr);
    EXPECT_EQ(GetParamValueByName("OVResolution", &g_RcInfo), nullptr);
    EXPECT_EQ(GetParamValueByName("Brightness", &g_RcInfo), nullptr);
    // The refused selection leaves the entry with no choice, which is why the lookup below gives
    // null.
    EXPECT_EQ(SetSelectParam(kPaperSource, "Tray1", &g_RcInfo, 1), -2);
    EXPECT_EQ(GetParamValueByName("PaperSource", &g_RcInfo), nullptr);
    // Always the 27 positions, whatever nParamCount says.
    RcInfo shorter = g_RcInfo;
    // "Log" is at position 26, far beyond a count of 1. The count is changed in a copy, leaving
    // the global record alone.
    shorter.nParamCount = 1;
    EXPECT_STREQ(GetParamValueByName("Log", &shorter), "OFF");
}

struct ListCase {
    unsigned kind;
    const char* value;
    const char* text;
    int found;
};

TEST(IsValueInList, ItemRulesOfBothKinds) {
    // In kind 1 a missing number counts as 0: "{5~}" spans 0 to 5, so 5 matches and 6 does not,
    // and "{~-5}" contains -3. Range ends may come in either order.
    const ListCase cases[] = {
        {0, "B5", "{A5,B5,C5}", 1},
        {0, "B", "{A5,B5,C5}", 0},
        {0, "B55", "{A5,B5,C5}", 0},
        {0, "C5", "{A5,B5,C5}", 1},
        {2, "A5", "Key={A5,B5}", 1},
        {0, "a", "P={a,b}*Q={c,d}", 1},
        {0, "b", "P={a,b}*Q={c,d}", 0},  // its comma lies beyond the first "}"
        {0, "", "{}", 1},
        {0, "", "{a,}", 1},
        {0, "a", "}{a}", 0},
        {0, "a", "{a", 0},
        {0, "a", "a}", 0},
        {3, "a", "{a}", 0},
        {1, "7", "{1~5,7}", 1},
        {1, "3", "{5~1}", 1},
        {1, "6", "{1~5,7}", 0},
        {1, "1200", "{300,600,750,1200,1200x2400}", 1},
        {1, "5", "{5~}", 1},
        {1, "6", "{5~}", 0},
        {1, "0", "{,9}", 1},
        {1, "-3", "{~-5}", 1},
        {1, "65536", "{0}", 1},  // compared as 16-bit numbers
        {1, "9", "{1~5}x,9}", 0},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " in " + c.text);
        // The function takes writable text and may change it, so each case gets its own copy.
        std::string text = c.text;
        EXPECT_EQ(IsValueInList(c.kind, c.value, text.data()), c.found);
    }
    EXPECT_EQ(IsValueInList(0, nullptr, nullptr), 0);
}

TEST(IsValueInList, NumericalKindWritesTerminators) {
    std::string text = "{1~5,7}";
    EXPECT_EQ(IsValueInList(1, "7", text.data()), 1);
    // The "~", "," and "}" have become terminators, so the same text cannot be searched again. The
    // explicit length 7 keeps the embedded zeros in the comparison, and the split literal stops
    // "\0" and "5" from merging into one octal escape.
    EXPECT_EQ(text, std::string("{1\0"
                                "5\0"
                                "7\0",
                                7));
}

class Constraints : public Query {
protected:
    // Returns a copy, so a saved text stays valid after the list changes.
    static std::string Slot(int i) { return g_RcInfo.ppszConstraint[i]; }
};

TEST_F(Constraints, AddKeepsOneCopyCutAfterTheLastBrace) {
    const std::string builtin0 = Slot(0);
    AddConstraint("A={x}*B={y}abc", &g_RcInfo);
    AddConstraint("A={x}*B={y}", &g_RcInfo);
    AddConstraint("A={x}*B={y}def", &g_RcInfo);
    AddConstraint(builtin0.c_str(), &g_RcInfo);
    AddConstraint("no brace", &g_RcInfo);
    AddConstraint("", &g_RcInfo);
    AddConstraint(nullptr, &g_RcInfo);
    // This makes 1025 characters with the brace and is ignored; the 1024 further down are
    // accepted.
    AddConstraint((std::string(1024, 'x') + "}").c_str(), &g_RcInfo);
    ASSERT_EQ(g_RcInfo.nConstraints, 3);
    EXPECT_EQ(Slot(2), "A={x}*B={y}");
    AddConstraint((std::string(1023, 'x') + "}").c_str(), &g_RcInfo);
    EXPECT_EQ(g_RcInfo.nConstraints, 4);

    // Only added constraints go; the two built-in ones stay, even when the call is repeated.
    FreeConstraint(&g_RcInfo);
    EXPECT_EQ(g_RcInfo.nConstraints, 2);
    EXPECT_EQ(Slot(0), builtin0);
    EXPECT_EQ(Slot(1).substr(0, 10), "PaperType=");
    FreeConstraint(&g_RcInfo);
    EXPECT_EQ(g_RcInfo.nConstraints, 2);
}

TEST_F(Constraints, FullListStaysUnchanged) {
    // Two built-in entries come first, so "K={97}" lands in slot 99. Once the list is full,
    // further additions are dropped.
    for (int i = 0; i < 120; ++i) AddConstraint(("K={" + std::to_string(i) + "}").c_str(), &g_RcInfo);
    ASSERT_EQ(g_RcInfo.nConstraints, RC_MAX_CONSTRAINTS);
    EXPECT_EQ(Slot(99), "K={97}");
    FreeConstraint(&g_RcInfo);
    EXPECT_EQ(g_RcInfo.nConstraints, 2);
}

TEST(QueryDeath, ProgrammingErrorsStopWithAMessage) {
    // No fixture is used here, so the test resets the record itself.
    ov::ResetRcInfo();
    char buf[8];
    EXPECT_DEATH(GetParamItemValue(0, nullptr, buf, 8), "assertion failed: pRcInfo != nullptr");
    EXPECT_DEATH(GetParamItemValue(0, &g_RcInfo, nullptr, 8), "assertion failed: pszBuf != nullptr");
    // Size 0 stops the program, whereas a negative size merely returns -1.
    EXPECT_DEATH(GetParamItemValue(0, &g_RcInfo, buf, 0), "assertion failed: nSize != 0");
    // A number has no choice, so its nIndex is -1 and the assertion fires.
    EXPECT_DEATH(GetPjpInnerValue(kBrightness, &g_RcInfo), "assertion failed: pParam->nIndex >= 0");
    EXPECT_DEATH(FreeConstraint(nullptr), "assertion failed: pRcInfo != nullptr");
}

}  // namespace
