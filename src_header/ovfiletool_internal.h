// C++ helpers of the settings module shared with the tool, the tests, the
// fuzzers and the benchmarks. Not part of the C interface.
#ifndef OVPRINTCONF_OVFILETOOL_INTERNAL_H
#define OVPRINTCONF_OVFILETOOL_INTERNAL_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "src_header/fileutil.h"
#include "src_header/ovfiletool.h"

namespace ov {

// ReportError for functions that return int results.
inline int Report(unsigned nCode, const char* pszSubject) { return static_cast<int>(ReportError(nCode, pszSubject)); }

// Whether text (without NUL bytes) is exactly the terminated string name.
// Stops at the first differing character instead of measuring name first:
// the lookups compare one key against every entry.
constexpr bool NameEquals(std::string_view text, const char* pszName) noexcept {
    // Not std::equal: it may compare as many bytes of a shorter name as
    // text has, past the name's end.
    for (const char c : text) {
        // cppcheck-suppress useStlAlgorithm
        if (*pszName++ != c) return false;
    }
    return *pszName == '\0';
}

// A decimal number as strtol with base 10 reads it (white space, sign,
// digits up to the first other character; no digits gives 0), kept to its
// low 32 bits as a signed number, as the driver's files have always been read.
int32_t ParseDecimal32(const char* pszText) noexcept;

// The low 16 bits of n as a signed number (two's complement).
constexpr int16_t Narrow16(int64_t n) noexcept { return static_cast<int16_t>(static_cast<uint16_t>(n)); }

// The index of the entry of pParams (laid out as the built-in table, whose
// keys never change) whose key is key, or -1.
int FindKey(std::string_view key, const RcParam* pParams) noexcept;

// Whether the entries of pRcInfo show the built-in table's names, options
// and choices (their settings, flags and bounds may differ): text formatted
// from the table at build time then describes them.
bool HasBuiltinNames(const RcInfo* pRcInfo) noexcept;

// Puts g_RcInfo back into its built-in state: names cleared, defaults,
// flags and bounds restored, added constraint strings released.
void ResetRcInfo() noexcept;

// The line input rules both readers share: lines (or pieces of at most
// RC_LINE_SIZE - 1 characters) without their newline, blanks removed, empty
// and comment lines skipped. Calls onLine(line) for every other line and
// stops at the first non-zero result, which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(FILE* fp, OnLine&& onLine) {
    char szLine[RC_LINE_SIZE];
    while (ReadLine(szLine, sizeof szLine, fp)) {
        RemoveBlanks(szLine);
        if (szLine[0] == '\0' || szLine[0] == '#') continue;
        if (const int nResult = onLine(szLine)) return nResult;
    }
    return 0;
}

// LoadRcFile on an open stream; pszPath only names the file in reports.
int LoadRcStream(FILE* fp, const char* pszPath, RcInfo* pRcInfo);

// The settings file as SaveRcFile writes it.
std::string FormatRcFile(const RcInfo* pRcInfo);

}  // namespace ov

#endif  // OVPRINTCONF_OVFILETOOL_INTERNAL_H
