#include "src_header/ovassert.h"

#include <cstdio>
#include <cstdlib>

namespace ov {

void AssertFail(const char* pszExpr, const char* pszFile, int nLine) noexcept {
    std::fprintf(stderr, "%s:%d: assertion failed: %s\n", pszFile, nLine, pszExpr);
    std::abort();
}

}  // namespace ov
