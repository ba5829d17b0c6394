#include "src_header/ovassert.h"

#include <cstdio>
#include <cstdlib>

namespace ov {

void AssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept {
    (void)std::fprintf(stderr, "%s:%d: assertion failed: %s\n", pszFile, nLine, pszExpr);  // about to abort anyway
    std::abort();
}

}  // namespace ov
