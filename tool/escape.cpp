#include "tool/escape.h"

#include <array>
#include <cstdint>

namespace ov {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Printable ASCII that needs no escape in JSON, as a table: the JSON text is
// nearly all such bytes, and this is the one test each of them takes.
constexpr std::array<bool, 256> kPlainInJson = [] {
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c) table[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return table;
}();

bool IsPlain(unsigned char c) { return kPlainInJson[c]; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

constexpr std::string_view kHex = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

// \u00XX for a code point below U+0100.
void AppendUnicodeEscape(std::string& out, unsigned char c) {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

}  // namespace

std::size_t ValidUtf8Sequence(std::string_view text, std::size_t* pnSkip) noexcept {
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t nLength = 0;
    // The range of the second byte.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        nLength = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        nLength = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        nLength = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    }
    std::size_t n = 1;
    while (nLength != 0 && n < nLength && n < text.size()) {
        const auto c = static_cast<unsigned char>(text[n]);
        if (n == 1 ? (c < low || c > high) : !IsContinuation(c)) break;
        ++n;
    }
    if (nLength != 0 && n == nLength) return nLength;
    *pnSkip = n;
    return 0;
}

std::size_t Utf8Cut(std::string_view text, std::size_t nAt) noexcept {
    // A lead byte in the last three whose sequence would reach past nAt
    // moves the cut before it; sequences before a lead byte end before it.
    for (std::size_t k = 1; k <= 3 && k <= nAt; ++k) {
        const auto c = static_cast<unsigned char>(text[nAt - k]);
        if (IsContinuation(c)) continue;
        const std::size_t nLength = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        return nLength > k ? nAt - k : nAt;
    }
    return nAt;
}

void AppendSafe(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of printable ASCII go as they are.
        std::size_t nPlain = i;
        while (nPlain < text.size() && text[nPlain] >= 0x20 && text[nPlain] < 0x7F) ++nPlain;
        out.append(text, i, nPlain - i);
        i = nPlain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t nSkip = 1;
        const std::size_t nLength = c >= 0x80 ? ValidUtf8Sequence(text.substr(i), &nSkip) : 0;
        // U+0080 to U+009F are C1 control characters, encoded C2 80 to C2 9F.
        const bool bControl = nLength == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (nLength != 0 && !bControl) {
            out.append(text, i, nLength);
            i += nLength;
            continue;
        }
        const std::size_t nBytes = nLength != 0 ? nLength : nSkip;
        for (std::size_t k = 0; k < nBytes; ++k) AppendEscapedByte(out, static_cast<unsigned char>(text[i + k]));
        i += nBytes;
    }
}

std::string Safe(std::string_view text) {
    std::string out;
    AppendSafe(out, text);
    return out;
}

std::string ShellQuoted(std::string_view value) {
    constexpr std::string_view kPlain = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+./:,@%=";
    if (!value.empty() && value.find_first_not_of(kPlain) == std::string_view::npos) return Safe(value);
    std::string out = "'";
    for (const char c : value) out += c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1);
    out += '\'';
    return Safe(out);
}

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    AppendJsonText(out, text);
    out += '"';
}

void AppendJsonText(std::string& out, const char* pszText) {
    // Names are nearly always plain: one pass finds the end and the first
    // byte to escape.
    const char* p = pszText;
    while (IsPlain(static_cast<unsigned char>(*p))) ++p;
    out.append(pszText, static_cast<std::size_t>(p - pszText));
    if (*p != '\0') AppendJsonText(out, std::string_view(p));
}

void AppendJsonText(std::string& out, std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        // Runs of printable ASCII go as they are.
        std::size_t nPlain = i;
        while (nPlain < text.size() && IsPlain(static_cast<unsigned char>(text[nPlain]))) ++nPlain;
        out.append(text, i, nPlain - i);
        i = nPlain;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            std::size_t nSkip = 1;
            const std::size_t nLength = ValidUtf8Sequence(text.substr(i), &nSkip);
            // U+0080 to U+009F (C2 80 to C2 9F) are C1 controls: escaped as C0 is,
            // so that no document can drive a terminal it is shown on.
            if (nLength == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
                AppendUnicodeEscape(out, static_cast<unsigned char>(text[i + 1]));
            } else {
                out += nLength != 0 ? text.substr(i, nLength) : kReplacement;
            }
            i += nLength != 0 ? nLength : nSkip;
            continue;
        }
        ++i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            // C0 controls and DEL; every other byte below 0x80 is plain.
            AppendUnicodeEscape(out, c);
        }
    }
}

}  // namespace ov
