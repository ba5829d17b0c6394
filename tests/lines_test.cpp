// The line input rules both readers share, on streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "src_header/fileutil.h"
#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> ReadAllLines(const std::string& text, int size = RC_LINE_SIZE) {
    const ov::FilePtr fp = ov::StreamOfBytes(text);
    std::vector<std::string> lines;
    std::vector<char> buf(static_cast<size_t>(size));
    while (ReadLine(buf.data(), size, fp.get())) lines.emplace_back(buf.data());
    return lines;
}

TEST(ReadLine, CutsAtTheNewlineAndSplitsLongLines) {
    EXPECT_EQ(ReadAllLines("a\nb\r\n\nlast"), (std::vector<std::string>{"a", "b", "", "last"}));
    EXPECT_EQ(ReadAllLines(""), std::vector<std::string>{});
    const std::string longLine(2500, 'x');
    EXPECT_EQ(ReadAllLines(longLine + "\nend\n"),
              (std::vector<std::string>{std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x'), "end"}));
    // A line of exactly 1023 characters arrives whole, its newline as an empty piece.
    EXPECT_EQ(ReadAllLines(std::string(1023, 'y') + "\nz\n"),
              (std::vector<std::string>{std::string(1023, 'y'), "", "z"}));
}

TEST(ReadLine, DropsOneCarriageReturnThatEndsTheText) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"[tk201]\r\nMedia=Inkjet\r\n", {"[tk201]", "Media=Inkjet"}},
        {"last\r", {"last"}},                 // at the end of the file, no newline
        {"\r\n\r", {"", ""}},                 // a carriage return alone is an empty line
        {"a\r\r\n", {"a\r"}},                 // only one
        {"Log=O\rN\n", {"Log=O\rN"}},         // not at the end: stays
        {"x\r \n", {"x\r "}},                 // followed by a blank: stays
        {std::string("y\r\0z\n", 5), {"y"}},  // the text ends at the first NUL byte
    };
    for (const auto& [text, lines] : cases) EXPECT_EQ(ReadAllLines(text), lines);
    // A piece of a long line ends where the piece ends.
    EXPECT_EQ(ReadAllLines(std::string(1022, 'x') + "\r\n"), (std::vector<std::string>{std::string(1022, 'x'), ""}));
}

TEST(RemoveBlanks, RemovesSpacesAndTabsOnly) {
    const std::pair<std::string, std::string> cases[] = {{" Media = Inkjet Paper\t", "Media=InkjetPaper"},
                                                         {"\t\t", ""},
                                                         {"a\rb \r", "a\rb\r"},
                                                         {"[ tk101 ]", "[tk101]"}};
    for (auto [in, out] : cases) {
        RemoveBlanks(in.data());
        EXPECT_STREQ(in.c_str(), out.c_str());
    }
}

}  // namespace
