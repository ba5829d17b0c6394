#include "tool/json.h"

#include <cstdint>

namespace ov {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Printable ASCII that needs no escape.
bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at the start of text, or 0 with
// *pnSkip set to the length of its maximal invalid subpart.
std::size_t ValidSequence(std::string_view text, std::size_t* pnSkip) {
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

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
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
            const std::size_t nLength = ValidSequence(text.substr(i), &nSkip);
            out += nLength != 0 ? text.substr(i, nLength) : kReplacement;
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
            if (c < 0x20) {
                constexpr std::string_view kHex = "0123456789abcdef";
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

}  // namespace ov
