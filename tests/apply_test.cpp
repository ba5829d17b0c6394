// The update's walk of the pairs, ApplyCommandParameters, called as the
// fuzzers and the benchmarks call it: the same walk the tool takes.
#include "tool/apply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src_header/paramtable.h"
#include "src_header/statuses.h"
#include "tests/support/test_support.h"

namespace {

constexpr int kDuplex = 16;

struct Walk {
    int nResult = 0;
    std::string err;
    std::string refused;  // the message of the refusal the walk filled in
};

// The words after argument 0, walked with pRefusal (nothing reported) or
// without it.
Walk WalkPairs(std::vector<std::string> words, bool bRefusal) {
    words.insert(words.begin(), "ovprintconf_tk201");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    Walk walk;
    ov::Refusal refusal;
    walk.err = ovtest::CaptureStderr([&] {
        walk.nResult = ApplyCommandParameters(static_cast<int>(words.size()), argv.data(), &g_RcInfo,
                                              bRefusal ? &refusal : nullptr);
    });
    // The refusal points into the words: its message while they live.
    if (bRefusal && walk.nResult != 0) walk.refused = ov::MessageOf(ov::RefusalFailure(refusal));
    return walk;
}

const char* DuplexNow() { return g_RcInfo.pParams[kDuplex].ppszValue[g_RcInfo.pParams[kDuplex].nIndex]; }

TEST(ApplyCommandParameters, AppliesThePairsUpToTheFirstItRefuses) {
    struct Case {
        std::vector<std::string> words;
        int nResult;
        std::string err;  // without a refusal to hand it to
        const char* pszDuplex;
    };
    const Case cases[] = {
        {{"-duplex", "DuplexTumble"}, 0, "", "DuplexTumble"},
        {{"-rcfile", "/x/rc", "-duplex", "DuplexTumble"}, 0, "", "DuplexTumble"},
        {{"-duplex", "DuplexTumble", "-md", "Glossy"},
         ERR_PROHIBITED,
         "Error: -md Glossy :prohibited item is selected !!\n",
         "DuplexTumble"},
        {{"-nope", "1", "-duplex", "DuplexTumble"}, ERR_INVALID_OPTION, "Error: -nope 1 :invalid option !!\n", "None"},
        // A lone last word: the line is of the wrong shape, and no pair of
        // it counts, as the update refuses it.
        {{"-duplex", "DuplexTumble", "-md"}, ERR_INVALID_OPTION, "Error: invalid option !!\n", "None"},
        {{"-duplex"}, ERR_INVALID_OPTION, "Error: invalid option !!\n", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.words));
        for (const bool bRefusal : {false, true}) {
            ov::ResetRcInfo();
            const Walk walk = WalkPairs(c.words, bRefusal);
            EXPECT_EQ(walk.nResult, c.nResult);
            EXPECT_STREQ(DuplexNow(), c.pszDuplex);
            // Given a refusal to fill, the walk reports nothing: its caller does.
            EXPECT_EQ(walk.err, bRefusal ? "" : c.err);
            if (bRefusal) {
                EXPECT_EQ(walk.refused, c.err);
            }
        }
    }
    ov::ResetRcInfo();
}

}  // namespace
