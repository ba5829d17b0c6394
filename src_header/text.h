// Text and number helpers of the settings module: exact name comparison and
// the numbers of the settings file, read as the driver has always read them.
#ifndef OVPRINTCONF_TEXT_H
#define OVPRINTCONF_TEXT_H

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ov {

// Whether text (without NUL bytes) is exactly the terminated string name.
// Stops at the first differing character instead of measuring name first:
// the lookups compare one value against many names.
constexpr bool NameEquals(std::string_view text, const char* pszName) noexcept {
    // Not std::equal: it may compare as many bytes of a shorter name as
    // text has, past the name's end.
    for (const char c : text) {
        // cppcheck-suppress useStlAlgorithm
        if (*pszName++ != c) return false;
    }
    return *pszName == '\0';
}

// The last part of a path: what follows its last '/', or all of it.
constexpr std::string_view BaseName(std::string_view path) noexcept {
    return path.substr(path.rfind('/') + 1);  // npos + 1 is 0: no directory
}

// A decimal number as strtol with base 10 reads it (white space, sign,
// digits up to the first other character; no digits gives 0), kept to its
// low 32 bits as a signed number: the driver's other programs read the files
// so, and both must see the same number.
inline int32_t ParseDecimal32(const char* pszText) noexcept {
    // Plain decimals ("-12", "5") without a call; anything else as strtoll
    // reads it.
    const char* p = pszText + (*pszText == '-' ? 1 : 0);
    const auto digit = [](char c) { return static_cast<unsigned>(c - '0'); };
    if (digit(*p) <= 9) {
        int64_t n = 0;
        for (int nDigits = 0; digit(*p) <= 9 && nDigits < 18; ++p, ++nDigits) n = n * 10 + digit(*p);
        if (digit(*p) > 9) return static_cast<int32_t>(static_cast<uint32_t>(*pszText == '-' ? -n : n));
    }
    const long long n = std::strtoll(pszText, nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

// Appends n in decimal, as the settings file and every output write it.
inline void AppendNumber(std::string& out, long n) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, result.ptr);
}

// The low 16 bits of n as a signed number (two's complement).
constexpr int16_t Narrow16(int64_t n) noexcept { return static_cast<int16_t>(static_cast<uint16_t>(n)); }

}  // namespace ov

#endif  // OVPRINTCONF_TEXT_H
