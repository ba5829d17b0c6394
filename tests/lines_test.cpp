// The line input rules both readers share.
#include "src_header/lines.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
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

// The readers see the lines of ReadLine and RemoveBlanks, less the empty
// ones and the comments, from where the descriptor stands; a descriptor
// that cannot be read is an error, not an empty file.
TEST(LineReader, GivesTheContentLinesAndTellsAReadError) {
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"", {}},
        {"skipped\n[tk201]\r\n # note\n\t\n Media = Inkjet \r\nlast", {"[tk201]", "Media=Inkjet", "last"}},
        {std::string("x\0y\nz = 1\r \n", 13), {"x", "z=1\r"}},
        {std::string(1500, 'k') + "\n#" + std::string(1100, ' ') + "\n",
         {std::string(1023, 'k'), std::string(477, 'k')}},  // a comment's second piece is blank
    };
    for (const auto& [text, expected] : cases) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        if (text.starts_with("skipped")) {
            ASSERT_EQ(::lseek(fd.Get(), 8, SEEK_SET), 8);
        }
        ov::LineReader reader(fd.Get());
        std::vector<std::string> lines;
        while (const char* pszLine = reader.Next()) lines.emplace_back(pszLine);
        EXPECT_EQ(lines, expected) << ::testing::PrintToString(text.substr(0, 60));
        EXPECT_FALSE(reader.Failed());
        EXPECT_GE(::fcntl(fd.Get(), F_GETFD), 0);  // still open
    }
    const ov::UniqueFd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ov::LineReader reader(dir.Get());
    EXPECT_EQ(reader.Next(), nullptr);
    EXPECT_TRUE(reader.Failed());
}

// The line number of each content line counts the lines passed over, and
// a line longer than one read is one line, however many pieces it gives.
TEST(LineReader, NumbersTheLinesOfTheInput) {
    const std::pair<std::string, std::vector<int>> cases[] = {
        {"[tk201]\n# note\n\nMedia=Inkjet\r\n  \nlast", {1, 4, 6}},
        {std::string(1500, 'k') + "\nnext\n", {1, 1, 2}},
        {std::string(1022, 'k') + "\nnext\n", {1, 2}},            // the newline fills the read exactly
        {std::string(1023, 'k') + "\nnext\n", {1, 2}},            // the text fills it; its newline comes alone
        {"#" + std::string(1100, ' ') + "\nMedia=Plain\n", {2}},  // a line cut where nothing is returned
    };
    for (const auto& [text, expected] : cases) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        ov::LineReader reader(fd.Get());
        std::vector<int> numbers;
        while (reader.Next() != nullptr) numbers.push_back(reader.Line());
        EXPECT_EQ(numbers, expected) << ::testing::PrintToString(text.substr(0, 40));
    }
}

// Reading whole lines, a line longer than one read is one empty line that
// says so, however it is cut, and never its pieces; a line that fills the
// read exactly is no longer than it, whatever its end.
TEST(LineReader, ReadingWholeLinesTellsALongLineInsteadOfItsPieces) {
    struct Line {
        int nLine;
        std::string text;  // "" for a long line
        bool bTooLong;
        bool operator==(const Line&) const = default;
    };
    const std::string k1023(1023, 'k');
    const std::pair<std::string, std::vector<Line>> cases[] = {
        {"#" + std::string(1022, 'x') + "Media=Glossy\nnext\n", {{1, "", true}, {2, "next", false}}},
        {"Media=Glossy" + std::string(1011, ' ') + "Duplex=DuplexTumble\n", {{1, "", true}}},
        {std::string(3000, ' ') + "\nnext", {{1, "", true}, {2, "next", false}}},  // blanks count as bytes
        {k1023 + "\nnext\n", {{1, k1023, false}, {2, "next", false}}},
        {k1023 + "\r\nnext\n", {{1, k1023, false}, {2, "next", false}}},
        {k1023 + "\rx\nnext\n", {{1, "", true}, {2, "next", false}}},
        // A carriage return that ends the read is text, not the line's end.
        {std::string(1022, '#') + "\rMedia=Glossy\n", {{1, "", true}}},
        {k1023, {{1, k1023, false}}},  // no newline at the end
    };
    for (const auto& [text, expected] : cases) {
        const ov::UniqueFd fd = ovtest::MemoryFd(text);
        ov::LineReader reader(fd.Get(), true);
        std::vector<Line> lines;
        while (const char* pszLine = reader.Next()) lines.push_back({reader.Line(), pszLine, reader.TooLong()});
        EXPECT_FALSE(reader.Failed());
        EXPECT_TRUE(lines == expected) << ::testing::PrintToString(text.substr(0, 40)) << ": " << lines.size();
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
