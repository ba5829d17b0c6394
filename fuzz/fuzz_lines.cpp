// The block line reader against ReadLine and RemoveBlanks, the reference:
// the same lines for any bytes, long lines and NUL bytes included.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src_header/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> expected;
    {
        const ov::FilePtr fp = ovfuzz::StreamOf(data, size);
        char szLine[RC_LINE_SIZE];
        while (ReadLine(szLine, sizeof szLine, fp.get())) {
            RemoveBlanks(szLine);
            expected.emplace_back(szLine);
        }
    }
    const ov::FilePtr fp = ovfuzz::StreamOf(data, size);
    ov::LineReader reader(fp.get());
    std::size_t n = 0;
    while (const char* pszLine = reader.Next()) {
        ovfuzz::Check(n < expected.size() && expected[n] == pszLine, "the same line as ReadLine");
        ++n;
    }
    ovfuzz::Check(n == expected.size(), "as many lines as ReadLine");
    ovfuzz::Check(!reader.Failed(), "no read error");
    return 0;
}
