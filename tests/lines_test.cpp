// The line input rules both readers share.
#include "src_header/lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "tests/support/memory_file.h"
#include "tests/support/test_support.h"

namespace {

std::vector<std::string> ReadAllLines(const std::string& text, int size = RC_LINE_SIZE) {
    const ovtest::StreamPtr fp = ovtest::MemoryStream(text);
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

// The block reader gives exactly the lines of ReadLine and RemoveBlanks,
// also across its block boundaries and in pieces of long lines; the lines
// the file readers see are those, less the empty and comment ones.
TEST(LineReader, GivesTheLinesOfReadLineAndRemoveBlanks) {
    std::mt19937 random(1217);
    const std::string alphabet = std::string("ab =\t\r\n#{}", 11) + std::string(1, '\0');
    std::vector<std::string> inputs = {"",
                                       "a",
                                       "\n",
                                       " a \r\n",
                                       std::string(1022, 'x') + "\r\n",
                                       std::string(1023, 'y') + "\nz",
                                       std::string(40000, ' ') + "q\n"};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t size = random() % (round % 10 == 0 ? 50000 : 3000);
        while (text.size() < size) {
            // Runs of one character, so that long lines and blank runs occur.
            text.append(1 + random() % (random() % 8 == 0 ? 1500 : 6), alphabet[random() % alphabet.size()]);
        }
        inputs.push_back(text);
        // A block without NUL bytes takes the quick look at its lines.
        std::erase(text, '\0');
        inputs.push_back(text);
    }
    for (const std::string& text : inputs) {
        std::vector<std::string> expected;
        for (std::string line : ReadAllLines(text)) {
            RemoveBlanks(line.data());
            expected.emplace_back(line.c_str());
        }
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        ov::LineReader reader(fd.Get());
        std::vector<std::string> lines;
        while (const char* pszLine = reader.Next()) lines.emplace_back(pszLine);
        ASSERT_EQ(lines, expected) << ::testing::PrintToString(text.substr(0, 200));
        ASSERT_FALSE(reader.Failed());

        std::erase_if(expected, [](const std::string& line) { return line.empty() || line[0] == '#'; });
        const ov::UniqueFd again = ovtest::MemoryFd(text);
        ov::LineReader content(again.Get());
        lines.clear();
        (void)ov::ForEachLine(content, [&](std::string_view line, std::size_t nEqual) {
            EXPECT_EQ(std::strlen(line.data()), line.size());  // NUL-terminated at its end, none inside
            EXPECT_EQ(nEqual, std::min(line.find('='), line.size()));
            lines.emplace_back(line);
            return 0;
        });
        ASSERT_EQ(lines, expected) << ::testing::PrintToString(text.substr(0, 200));
    }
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
