// The block line reader against ReadLine and RemoveBlanks, the reference:
// the same lines for any bytes, long lines and NUL bytes included.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src_header/lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> expected;
    {
        const ovtest::StreamPtr fp = ovtest::MemoryStream({reinterpret_cast<const char*>(data), size});
        char szLine[RC_LINE_SIZE];
        while (ReadLine(szLine, sizeof szLine, fp.get())) {
            RemoveBlanks(szLine);
            expected.emplace_back(szLine);
        }
    }
    const ov::UniqueFd fd = ovfuzz::FileOf(data, size);
    ov::LineReader reader(fd.Get());
    std::size_t n = 0;
    while (const char* pszLine = reader.Next()) {
        ovfuzz::Check(n < expected.size() && expected[n] == pszLine, "the same line as ReadLine");
        ++n;
    }
    ovfuzz::Check(n == expected.size(), "as many lines as ReadLine");
    ovfuzz::Check(!reader.Failed(), "no read error");

    // The lines the file readers see: the same, less empty and comment lines.
    const ov::UniqueFd again = ovfuzz::FileOf(data, size);
    ov::LineReader content(again.Get());
    n = 0;
    (void)ov::ForEachLine(content, [&](std::string_view line, std::size_t nEqual) {
        while (n < expected.size() && (expected[n].empty() || expected[n][0] == '#')) ++n;
        ovfuzz::Check(std::strlen(line.data()) == line.size(), "NUL-terminated at its end");
        ovfuzz::Check(nEqual == std::min(line.find('='), line.size()), "the first = found");
        ovfuzz::Check(n < expected.size() && expected[n] == line, "the same content line");
        ++n;
        return 0;
    });
    while (n < expected.size() && (expected[n].empty() || expected[n][0] == '#')) ++n;
    ovfuzz::Check(n == expected.size(), "every content line");
    return 0;
}
