/*
 * Runs ReportError over a table of codes and subjects, comparing the exact text on stderr and
 * checking that the code comes back unchanged, even where nothing is printed.
 */
#include <gtest/gtest.h>

#include <string>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace {

struct ReportCase {
    unsigned code;
    // May be null; the message then starts straight after "Error: ", without the subject and its
    // colon.
    const char* subject;
    const char* expected;
};

TEST(ReportError, WritesTheMessageOfEachCodeAndReturnsTheCode) {
    // Codes 3, 4, 5, 9 and 10 leave the subject out even when one is given. Codes 7 and 8 put the
    // colon directly after the subject, the others that show it put a blank before the colon. The
    // last code is too large for a signed 32-bit integer and, like 0, 13 and 14, prints nothing.
    const ReportCase cases[] = {
        {0, "x", ""},
        {1, "/x/rc.old", "Error: /x/rc.old :cannot open file !!\n"},
        {1, nullptr, "Error: cannot open file !!\n"},
        {2, "-md Foo", "Error: -md Foo :invalid option !!\n"},
        {2, nullptr, "Error: invalid option !!\n"},
        {3, "x", "Error: exception handling !!\n"},
        {4, "x", "Error: section not found !!\n"},
        {5, "x", "Error: invalid printer name at rc-file !!\n"},
        {5, nullptr, "Error: invalid printer name at rc-file !!\n"},
        {6, "pi", "Error: pi :invalid format found in paperinf !!\n"},
        {6, nullptr, "Error: invalid format found in paperinf !!\n"},
        {7, "A4", "Error: A4: paper info not found in paperinf !!\n"},
        {7, nullptr, "Error: paper info not found in paperinf !!\n"},
        {8, "tk999", "Error: tk999: this model is not supported !!\n"},
        {8, nullptr, "Error: this model is not supported !!\n"},
        {9, "x", "Error: memory allocation failed !!\n"},
        {10, "x", "Error: error occurred at print phase !!\n"},
        {11, "-md Glossy", "Error: -md Glossy :prohibited item is selected !!\n"},
        {11, nullptr, "Error: prohibited item is selected !!\n"},
        {12, "-brit 50", "Error: -brit 50 :out of setting range !!\n"},
        {12, nullptr, "Error: out of setting range !!\n"},
        {13, "/x/rc", ""},
        {14, "x", ""},
        {4000000000u, nullptr, ""},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.code);
        unsigned result = 0;
        EXPECT_EQ(ovtest::CaptureStderr([&] { result = ReportError(c.code, c.subject); }), c.expected);
        EXPECT_EQ(result, c.code);
    }
}

}  // namespace
