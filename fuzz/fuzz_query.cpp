// The brace-list test and the constraint list with any text.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"

// Drives the brace-list test, the constraint list and the parameter queries from one input,
// aborting when a checked invariant fails. The first byte picks the list kind and later the query
// index; the rest splits at its first NUL into a value and a text. The queries run on the record
// after the added constraints are freed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const unsigned kind = data[0] % 4;
    // value NUL text
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string value = rest.substr(0, rest.find('\0'));
    std::string text = rest.size() > value.size() ? rest.substr(value.size() + 1) : std::string();
    text = text.substr(0, text.find('\0'));

    std::string writable = text;
    const int found = IsValueInList(kind, value.c_str(), writable.data());
    ovfuzz::Check(found == 0 || found == 1, "brace-list result");
    ovfuzz::Check(writable.size() == text.size(), "writes only within the text");

    // Constraint list: add pieces of the text, look for duplicates, release.
    ov::ResetRcInfo();
    size_t start = 0;
    int added = 0;
    // With <=, an empty text still gives one empty piece, as does a newline at the end. Up to 150
    // tries against 100 slots let an input reach the full list.
    while (start <= text.size() && added < 150) {
        const size_t end = std::min(text.find('\n', start), text.size());
        // A refused piece leaves the count as it was, so both outcomes are valid.
        const int before = g_RcInfo.nConstraints;
        AddConstraint(text.substr(start, end - start).c_str(), &g_RcInfo);
        ovfuzz::Check(g_RcInfo.nConstraints == before || g_RcInfo.nConstraints == before + 1, "grows by one");
        ovfuzz::Check(g_RcInfo.nConstraints <= RC_MAX_CONSTRAINTS, "at most 100 slots");
        start = end + 1;
        ++added;
    }
    for (int i = 0; i < g_RcInfo.nConstraints; ++i) {
        ovfuzz::Check(std::strchr(g_RcInfo.ppszConstraint[i], '}') != nullptr, "every string has a brace");
        for (int j = 0; j < i; ++j)
            ovfuzz::Check(std::strcmp(g_RcInfo.ppszConstraint[i], g_RcInfo.ppszConstraint[j]) != 0, "no duplicates");
    }
    FreeConstraint(&g_RcInfo);
    ovfuzz::Check(g_RcInfo.nConstraints == 2, "back to the built-in strings");

    // Queries on whatever the value names, with a size from the input.
    char buf[64];
    const int index = static_cast<int>(data[0]) - 100;
    // Ranges from -3 to 66: a value of 3 bytes gives 0, which is skipped, and one of 69 gives 66,
    // cut to the buffer's 64. Negative sizes are passed on.
    const int nSize = static_cast<int>(value.size() % 70) - 3;
    if (nSize != 0) GetParamItemValue(index, &g_RcInfo, buf, nSize < 64 ? nSize : 64);
    GetParamValueByName(value.c_str(), &g_RcInfo);
    return 0;
}
