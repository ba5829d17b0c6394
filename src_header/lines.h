// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the loop that applies the line rules.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "src_header/ovfiletool.h"

namespace ov {

// The lines of a descriptor exactly as ReadLine and RemoveBlanks give them
// (pieces of at most RC_LINE_SIZE - 1 characters, the text ending at the
// newline or a NUL byte before it, one ending carriage return dropped,
// blanks removed), read in large blocks: one read for a whole settings
// file instead of a call per line. A line that lies whole in the block is
// handed out where it lies, its blanks squeezed out in place; only a line
// cut by the end of a block, or a block with a NUL byte, is copied.
class LineReader {
public:
    // The buffers are written before they are read (Fill, Next): left
    // uninitialised rather than cleared, 17 KB for every file.
    // cppcheck-suppress uninitMemberVar
    explicit LineReader(int fd) noexcept : m_fd(fd) { std::memset(m_buf, 0, kSentinel); }  // no text yet
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // The next line, valid until the next call; null at the end of the
    // input or on a read error (Failed() tells which).
    const char* Next() noexcept;
    // The next line that is neither empty nor a comment (NUL-terminated at
    // its end), or a view without data at the end.
    std::string_view NextContent() noexcept;
    // Hands the plain lines from here on to onLine(line, nEqual), as
    // ForEachLine does, until a line that is not plain (false: the reader
    // stands at it) or a non-zero result of onLine (true, the result in
    // *pnResult). A plain line has no blank, control character or NUL byte
    // before its newline, which lies in the block: a settings file's lines
    // are, and cost a look at 16 bytes (8 without SSE2), which also finds
    // the first "=". Plain comment lines are passed over. The position
    // stays in a register, not in the reader, for a whole run of lines.
    template <typename OnLine>
    bool ForPlainLines(OnLine& onLine, int* pnResult) {
        char* p = m_buf + m_nPos;
        for (;;) {
            char* const pLine = p;
            if (*pLine == '#') {
                const char* pEnd = CommentEnd(pLine);
                if (*pEnd != '\n' || static_cast<std::size_t>(pEnd - pLine) >= kMaxPiece) break;
                p += (pEnd - pLine) + 1;
                continue;
            }
            std::size_t nEqual = 0;
            const std::size_t nLength = PlainLength(pLine, &nEqual);
            char* const pEnd = pLine + nLength;
            if (*pEnd == '\n') {
                p = pEnd + 1;
            } else if (*pEnd == '\r' && pEnd[1] == '\n') {
                p = pEnd + 2;  // the carriage return of a CR-LF ending is not part of the text
            } else {
                break;
            }
            if (nLength == 0) continue;
            *pEnd = '\0';
            if (const int nResult = onLine(std::string_view(pLine, nLength), nEqual)) {
                m_nPos = static_cast<std::size_t>(p - m_buf);
                *pnResult = nResult;
                return true;
            }
        }
        m_nPos = static_cast<std::size_t>(p - m_buf);
        return false;
    }
    bool Failed() const noexcept { return m_bReadError; }
    // Bytes that may be read from the start of every line handed out (some
    // past its end): lookups load whole words.
    static constexpr std::size_t kReadable = 16;

private:
    // bCommentsAsRead: a line that starts with '#' may keep its blanks,
    // since it is skipped whatever they are.
    std::string_view NextLine(bool bCommentsAsRead) noexcept;
    std::string_view NextCopied() noexcept;
    bool Fill() noexcept;
    static constexpr std::size_t kNoEqual = ~std::size_t{0};
    static constexpr uint64_t kOnes = 0x0101010101010101U;
    static constexpr bool kLittle = std::endian::native == std::endian::little;
    // The byte of a mark (of the lowest one of marks).
    static constexpr std::size_t ByteOf(uint64_t marks) noexcept {
        return static_cast<std::size_t>(std::countr_zero(marks)) >> 3;
    }
    static uint64_t Word(const char* p) noexcept {
        uint64_t word = 0;
        std::memcpy(&word, p, sizeof word);
        return word;
    }
    // Marks the bytes of word below n (0x80 in each); the lowest mark is
    // exact, marks above it may be false and are not looked at.
    static constexpr uint64_t Below(uint64_t word, unsigned n) noexcept {
        return (word - n * kOnes) & ~word & (0x80 * kOnes);
    }
    // Where the first byte from pLine on that is at most 0x20 (a blank, a
    // control character, NUL) is: the block ends in such bytes, so the look
    // stops there. *pnEqual: where the first "=" before it is, or where it
    // is. A line too long to come in one piece is not plain: 0 for it,
    // where its first byte is no line end.
    static std::size_t PlainLength(const char* pLine, std::size_t* pnEqual) noexcept {
        static_assert(kMaxPiece > 16 + 2, "a line found in one look comes whole, its CR-LF too");
#if defined(__SSE2__)
        // 16 bytes at a time: most settings lines are found in one look, and
        // the lower of the first "=" and the first low byte is the split.
        // SSE2 is every x86-64's; other machines look at 8 bytes below.
        const auto look = [](const char* pAt, unsigned* pEqual) {
            const __m128i kBlank = _mm_set1_epi8(0x20);
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pAt));
            *pEqual = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('='))));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, kBlank), kBlank)));
        };
        unsigned equal = 0;
        unsigned low = look(pLine, &equal);
        if (low != 0) {
            *pnEqual = ByteAt(equal | low);
            return ByteAt(low);
        }
        std::size_t nEqual = kNoEqual;
        std::size_t nAt = 0;
        do {
            if (nEqual == kNoEqual && equal != 0) nEqual = nAt + ByteAt(equal);
            nAt += 16;
            low = look(pLine + nAt, &equal);
        } while (low == 0);
        const std::size_t nLength = nAt + ByteAt(low);
        *pnEqual = nEqual != kNoEqual ? nEqual : nAt + ByteAt(equal | low);
        return nLength < kMaxPiece - 1 ? nLength : 0;
#else
        const char* p = pLine;
        std::size_t nEqual = kNoEqual;
        if constexpr (kLittle) {
            for (;; p += 8) {
                const uint64_t word = Word(p);
                const uint64_t equal = Below(word ^ ('=' * kOnes), 1);
                if (equal != 0 && nEqual == kNoEqual) nEqual = static_cast<std::size_t>(p - pLine) + ByteOf(equal);
                const uint64_t low = Below(word, 0x21);
                if (low != 0) {
                    p += ByteOf(low);
                    break;
                }
            }
        } else {
            for (; static_cast<unsigned char>(*p) > 0x20; ++p) {
                if (*p == '=' && nEqual == kNoEqual) nEqual = static_cast<std::size_t>(p - pLine);
            }
        }
        const auto nLength = static_cast<std::size_t>(p - pLine);
        *pnEqual = nEqual < nLength ? nEqual : nLength;
        return nLength < kMaxPiece - 1 ? nLength : 0;
#endif
    }
#if defined(__SSE2__)
    static std::size_t ByteAt(unsigned marks) noexcept {
        return static_cast<unsigned>(std::countr_zero(marks));  // via unsigned: no sign extension
    }
#endif
    // The newline, or NUL byte, that ends a comment line.
    static const char* CommentEnd(const char* pLine) noexcept {
        const char* p = pLine;
#if defined(__SSE2__)
        const __m128i kNewline = _mm_set1_epi8('\n');
        const __m128i kNul = _mm_setzero_si128();
        for (;; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto end = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, kNewline), _mm_cmpeq_epi8(bytes, kNul))));
            if (end != 0) return p + std::countr_zero(end);
        }
#else
        if constexpr (kLittle) {
            for (;; p += 8) {
                const uint64_t word = Word(p);
                const uint64_t end = Below(word ^ ('\n' * kOnes), 1) | Below(word, 1);
                if (end != 0) return p + ByteOf(end);
            }
        } else {
            while (*p != '\n' && *p != '\0') ++p;
            return p;
        }
#endif
    }
    // The position of the first c in the block from nFrom, or m_nEnd.
    std::size_t Find(char c, std::size_t nFrom) const noexcept;
    // Whether the bytes [nFrom, nTo) of the block hold a blank.
    bool HasBlank(std::size_t nFrom, std::size_t nTo) noexcept;

    int m_fd = -1;
    bool m_bReadError = false;
    static constexpr std::size_t kNotLooked = ~std::size_t{0};
    std::size_t m_nBlockHasNul = 0;  // 1 or 0, or kNotLooked
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    // Where the next space and tab of the block are (m_nEnd: none, or
    // kNotLooked), found once for many lines.
    std::size_t m_nNextSpace = 0;
    std::size_t m_nNextTab = 0;
    static constexpr std::size_t kMaxPiece = RC_LINE_SIZE - 1;  // what fgets reads at most, newline included
    static constexpr std::size_t kSentinel = 16;                // NUL bytes after the block's text
    char m_szLine[RC_LINE_SIZE];
    char m_buf[16384 + kSentinel];
    static_assert(kSentinel >= kReadable && RC_LINE_SIZE >= kReadable);
};

// Lines as LineReader gives them, empty and comment lines skipped. Calls
// onLine(line, nEqual) for every other line (a view NUL-terminated at its
// end, with LineReader::kReadable bytes readable from its start; nEqual:
// where its first "=" is, or its length when it has none) and stops at the
// first non-zero result, which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(LineReader& reader, OnLine&& onLine) {
    for (;;) {
        int nResult = 0;
        if (reader.ForPlainLines(onLine, &nResult)) return nResult;
        const std::string_view line = reader.NextContent();
        if (line.data() == nullptr) return 0;
        const void* pEqual = std::memchr(line.data(), '=', line.size());
        const std::size_t nEqual =
            pEqual != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pEqual) - line.data()) : line.size();
        if (const int nLineResult = onLine(line, nEqual)) return nLineResult;
    }
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
