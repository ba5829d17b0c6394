// Text from files made safe for a terminal, and JSON strings.
#include "tool/escape.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(Escape, SafeTextCannotDriveATerminal) {
    const std::pair<std::string, std::string> cases[] = {
        {"tk201", "tk201"},
        {"Gl\xC3\xA4nzend", "Gl\xC3\xA4nzend"},      // valid UTF-8 stays
        {"\x1B]0;title\x07", "\\x1b]0;title\\x07"},  // C0 controls
        {"a\x7F", "a\\x7f"},                         // DEL
        {"\xC2\x9B", "\\xc2\\x9b"},                  // C1 control U+009B, as its two bytes
        {"\xFF\xC3", "\\xff\\xc3"},                  // not UTF-8, one per byte
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(ov::Safe(text), shown) << text;
}

TEST(Escape, JsonStringsAreValidWhateverTheBytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"Plain", R"("Plain")"},          {"a\"b\\c", R"("a\"b\\c")"},      {"\n\t\x01", R"("\n\t\u0001")"},
        {"\xC3\xA4", "\"\xC3\xA4\""},     {"x\xFFy", "\"x\xEF\xBF\xBDy\""},  // one U+FFFD for the invalid byte
        {"\xE2\x82", "\"\xEF\xBF\xBD\""},                                    // a cut sequence is one maximal subpart
    };
    for (const auto& [text, json] : cases) {
        std::string out;
        ov::AppendJsonString(out, text);
        EXPECT_EQ(out, json) << text;
    }
}

}  // namespace
