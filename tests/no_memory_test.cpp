// The C interface under an allocation that fails: its functions report
// "memory allocation failed" and return ERR_NO_MEMORY, and no exception
// reaches a C caller. Its own program, since it replaces operator new.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "src_header/funcfile.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "tests/support/test_support.h"

namespace {
bool g_bFailAllocations = false;
}  // namespace

void* operator new(std::size_t nSize) {
    if (g_bFailAllocations) throw std::bad_alloc();
    if (void* p = std::malloc(nSize == 0 ? 1 : nSize)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t /*nSize*/) noexcept { std::free(p); }

namespace {

// fn's result, with every allocation failing while it runs.
template <typename Fn>
int WithoutMemory(Fn fn) {
    g_bFailAllocations = true;
    const int nResult = fn();
    g_bFailAllocations = false;
    return nResult;
}

TEST(NoMemory, CInterfaceReportsItAndLetsNoExceptionOut) {
    ovtest::ScopedTempDir dir;
    // A range too long for a string kept in place: reading it allocates.
    const std::string func = dir / "func";
    ovtest::WriteFile(func, "[SelectionItem]\nBrightness={\"-0000000000000000000000020~20\"}\n");
    const std::string rc = dir / "rc";
    ovtest::WriteFile(rc, "[tk201]\nMedia=Plain\n");
    struct Case {
        const char* name;
        int (*call)(const char* pszPath);
        std::string path;
    };
    const Case cases[] = {
        {"LoadFuncFile", [](const char* pszPath) { return LoadFuncFile(pszPath, &g_RcInfo); }, func},
        {"SaveRcFile", [](const char* pszPath) { return SaveRcFile(pszPath, &g_RcInfo); }, rc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ov::ResetRcInfo();
        int nResult = 0;
        const std::string err =
            ovtest::CaptureStderr([&] { nResult = WithoutMemory([&] { return c.call(c.path.c_str()); }); });
        EXPECT_EQ(nResult, ERR_NO_MEMORY);
        EXPECT_EQ(err, "Error: memory allocation failed !!\n");
        // With memory, the same call succeeds.
        EXPECT_EQ(c.call(c.path.c_str()), 0);
    }
    EXPECT_EQ(ovtest::ReadFile(rc).rfind("[]\nMedia=PlainDuplex\n", 0), 0u);  // the record the save was given
}

// Each value once, in order.
std::vector<int> Sorted(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The results the header's comment of a function names: every ERR_ name in
// the comment right above its declaration.
std::vector<int> StatedResults(const std::string& header, const std::string& declaration) {
    const std::string text = ovtest::ReadFile(std::string(OV_SOURCE_DIR) + "/src_header/" + header);
    const std::size_t nDeclaration = text.find(declaration);
    EXPECT_NE(nDeclaration, std::string::npos) << declaration;
    // The comment ends where the declaration starts and begins after the
    // blank line before it.
    const std::size_t nStart = text.rfind("\n\n", nDeclaration);
    const std::string comment = text.substr(nStart, nDeclaration - nStart);
    constexpr std::pair<std::string_view, int> kCodes[] = {{"ERR_OPEN_FILE", ERR_OPEN_FILE},
                                                           {"ERR_PRINTER_NAME", ERR_PRINTER_NAME},
                                                           {"ERR_NO_MEMORY", ERR_NO_MEMORY},
                                                           {"ERR_INVALID_OPTION", ERR_INVALID_OPTION}};
    std::vector<int> stated{0};
    for (std::size_t n = comment.find("ERR_"); n != std::string::npos; n = comment.find("ERR_", n + 4)) {
        const std::string name = comment.substr(n, comment.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", n) - n);
        const auto* pCode =
            std::find_if(std::begin(kCodes), std::end(kCodes), [&](const auto& c) { return c.first == name; });
        EXPECT_NE(pCode, std::end(kCodes)) << name;
        if (pCode != std::end(kCodes)) stated.push_back(pCode->second);
    }
    return Sorted(stated);
}

// The header says every result each file function gives, and no other:
// each is called on a table of files, with memory and without.
TEST(NoMemory, TheHeaderStatesEveryResultOfTheFileFunctions) {
    ovtest::ScopedTempDir dir;
    const std::string func = dir / "func";
    ovtest::WriteFile(func, "[SelectionItem]\nBrightness={\"-0000000000000000000000020~20\"}\n");
    const std::string rc = dir / "rc";
    ovtest::WriteFile(rc, "[tk201]\nMedia=Plain\n");
    const std::string badHeader = dir / "bad";
    ovtest::WriteFile(badHeader, "Media=Plain\n");
    const std::string missing = dir / "missing";
    const std::string noDir = dir / "none/rc";
    struct Case {
        const char* header;
        const char* declaration;
        int (*call)(const char* pszPath);
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {"funcfile.h", "int LoadFuncFile(", [](const char* p) { return LoadFuncFile(p, &g_RcInfo); }, {func, missing}},
        {"ovfiletool.h",
         "int LoadRcFile(",
         [](const char* p) { return LoadRcFile(p, &g_RcInfo); },
         {rc, missing, badHeader}},
        {"ovfiletool.h", "int SaveRcFile(", [](const char* p) { return SaveRcFile(p, &g_RcInfo); }, {rc, noDir}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        std::vector<int> given;
        for (const std::string& path : c.paths) {
            ov::ResetRcInfo();
            (void)ovtest::CaptureStderr([&] {
                given.push_back(c.call(path.c_str()));
                given.push_back(WithoutMemory([&] { return c.call(path.c_str()); }));
            });
        }
        EXPECT_EQ(Sorted(given), StatedResults(c.header, c.declaration));
    }
}

}  // namespace
