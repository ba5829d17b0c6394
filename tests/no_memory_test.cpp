// The C interface under an allocation that fails: its functions report
// "memory allocation failed" and return ERR_NO_MEMORY, and no exception
// reaches a C caller. Its own program, since it replaces operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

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

}  // namespace
