// Text from any bytes. JSON strings: one string literal of valid UTF-8
// without a raw control character (C0, DEL or C1), valid input unchanged. Names shown on a
// terminal: valid UTF-8 without any control character, C1 included, valid
// printable input unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "tool/escape.h"

namespace {

// Whether text is valid UTF-8 (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        uint32_t code = 0;
        if (c < 0x80) {
            n = 1;
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            n = 2;
            code = c & 0x1Fu;
        } else if ((c & 0xF0) == 0xE0) {
            n = 3;
            code = c & 0x0Fu;
        } else if ((c & 0xF8) == 0xF0) {
            n = 4;
            code = c & 0x07u;
        } else {
            return false;
        }
        if (i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            code = (code << 6) | (d & 0x3Fu);
        }
        constexpr uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string out;
    ov::AppendJsonString(out, text);
    ovfuzz::Check(out.size() >= 2 && out.front() == '"' && out.back() == '"', "quoted");
    ovfuzz::Check(IsValidUtf8(out), "valid UTF-8");
    bool escaped = false;
    for (std::size_t i = 1; i + 1 < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        ovfuzz::Check(c >= 0x20 && c != 0x7F, "no raw C0 control character or DEL");
        ovfuzz::Check(!(c == 0xC2 && static_cast<unsigned char>(out[i + 1]) < 0xA0), "no raw C1 control character");
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '\\') escaped = true;
        ovfuzz::Check(c != '"', "no unescaped quote inside");
    }
    ovfuzz::Check(!escaped, "no dangling escape");
    // Valid text without quotes, backslashes or control characters (C0, DEL,
    // C1) passes as it is.
    bool plain = IsValidUtf8(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        plain = plain && c >= 0x20 && c != 0x7F && !c1 && c != '"' && c != '\\';
    }
    if (plain) ovfuzz::Check(out.substr(1, out.size() - 2) == text, "valid text unchanged");

    const std::string safe = ov::Safe(text);
    ovfuzz::Check(IsValidUtf8(safe), "safe text is valid UTF-8");
    bool printable = true;
    for (std::size_t i = 0; i < safe.size(); ++i) {
        const auto c = static_cast<unsigned char>(safe[i]);
        ovfuzz::Check(c >= 0x20 && c != 0x7F, "no C0 control character or DEL");
        const bool c1 = c == 0xC2 && i + 1 < safe.size() && static_cast<unsigned char>(safe[i + 1]) < 0xA0;
        ovfuzz::Check(!c1, "no C1 control character");
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        printable = printable && c >= 0x20 && c != 0x7F && !c1;
    }
    if (printable && IsValidUtf8(text)) ovfuzz::Check(safe == text, "printable text unchanged");
    return 0;
}
