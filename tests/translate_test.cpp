// Fill, which puts names and values into a text of the catalogue: a
// translation may take its placeholders in another order.
#include "tool/translate.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct FillCase {
    std::string_view pattern;
    std::string expected;  // with the values "Plain Glossy" and "-md"
};

TEST(Fill, PlaceholdersInOrderByNumberAndEscaped) {
    const FillCase cases[] = {
        {"the choices %s of %s", "the choices Plain Glossy of -md"},
        {"%2$s に指定できるのは %1$s です", "-md に指定できるのは Plain Glossy です"},  // reordered
        {"%1$s, %1$s", "Plain Glossy, Plain Glossy"},                                   // one twice
        {"100%% %s", "100% Plain Glossy"},
        {"%s %s %s", "Plain Glossy -md "},  // a placeholder beyond the values stays empty
        {"no placeholder", "no placeholder"},
        {"%d 50% %", "%d 50% %"},  // what is no placeholder stays as it is
        {"", ""},
    };
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ov::Fill(c.pattern, {"Plain Glossy", "-md"}), c.expected);
    }
}

}  // namespace
