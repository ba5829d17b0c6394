// The hints on their own: what a person is told after a refusal or a
// misplaced word, once hints are wanted.
#include "tool/suggestions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "src_header/paramtable.h"
#include "tests/support/test_support.h"

namespace {

TEST(Hints, SayWhereAMisplacedWordGoes) {
    ov::ForceHints();
    const std::pair<std::pair<const char*, bool>, std::string> cases[] = {
        {{"--hints", false}, "hint: put --hints first\n"},
        {{"--dry-run", true}, "hint: put --dry-run first\n"},
        {{"--report", false}, "hint: --report goes only with a change: an update, --reset or --edit\n"},
        {{"-MD", false}, "hint: did you mean -md?\n"},
        {{"media", false}, "hint: did you mean -md?\n"},
        // Whatever its distance to the option or to its key.
        {{"-meda", false}, "hint: did you mean -md?\n"},
        {{"-brite", true}, "hint: did you mean -brit?\n"},
        {{"-x", false}, "hint: name an option (-md) or a key (Media); --show lists them\n"},
    };
    for (const auto& c : cases) {
        const std::string err = ovtest::CaptureStderr(
            [&] { ov::HintUnknownName(c.first.first, g_RcInfo, "ovprintconf_tk201", c.first.second); });
        EXPECT_EQ(err, c.second) << c.first.first;
    }
}

}  // namespace
