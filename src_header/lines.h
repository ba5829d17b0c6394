// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the loop that applies the line rules.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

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
    // The next line when it is a plain one: no blank, control character or
    // NUL byte before its newline, which lies in the block. A settings
    // file's lines are, and take no more than a look at every 8 bytes
    // (ForEachLine calls it first, inline), which also finds the first "="
    // (*pnEqual, the length when there is none). A plain comment line is
    // passed over. kOther for any other line.
    enum class Plain { kLine, kSkipped, kOther };
    Plain NextPlain(std::string_view& line, std::size_t* pnEqual) noexcept {
        char* pLine = m_buf + m_nPos;
        if (pLine[0] == '#') return SkipPlainComment(pLine);
        std::size_t nEqual = kNoEqual;
        const char* p = FirstLowByte(pLine, &nEqual);
        // The carriage return of a CR-LF ending is not part of the text.
        const std::size_t nEnding = *p == '\n' ? 1 : *p == '\r' && p[1] == '\n' ? 2 : 0;
        if (nEnding == 0) return Plain::kOther;
        const auto nLength = static_cast<std::size_t>(p - pLine);
        if (nLength + nEnding > kMaxPiece) return Plain::kOther;  // a long line comes in pieces
        m_nPos += nLength + nEnding;
        pLine[nLength] = '\0';
        line = {pLine, nLength};
        *pnEqual = nEqual < nLength ? nEqual : nLength;
        return Plain::kLine;
    }
    bool Failed() const noexcept { return m_bReadError; }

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
    // The first byte from p on that is at most 0x20 (a blank, a control
    // character, NUL): the block ends in such bytes, so the look stops
    // there. Notes in *pnEqual where the first "=" before it is, if any.
    static const char* FirstLowByte(const char* pLine, std::size_t* pnEqual) noexcept {
        const char* p = pLine;
        if constexpr (kLittle) {
            for (;; p += 8) {
                const uint64_t word = Word(p);
                const uint64_t equal = Below(word ^ ('=' * kOnes), 1);
                if (equal != 0 && *pnEqual == kNoEqual) {
                    *pnEqual = static_cast<std::size_t>(p - pLine) + ByteOf(equal);
                }
                const uint64_t low = Below(word, 0x21);
                if (low != 0) return p + ByteOf(low);
            }
        } else {
            for (; static_cast<unsigned char>(*p) > 0x20; ++p) {
                if (*p == '=' && *pnEqual == kNoEqual) *pnEqual = static_cast<std::size_t>(p - pLine);
            }
            return p;
        }
    }
    // Passes over a comment line whose newline lies in the block.
    Plain SkipPlainComment(const char* pLine) noexcept {
        const char* p = pLine;
        if constexpr (kLittle) {
            for (;; p += 8) {
                const uint64_t word = Word(p);
                const uint64_t end = Below(word ^ ('\n' * kOnes), 1) | Below(word, 1);
                if (end != 0) {
                    p += ByteOf(end);
                    break;
                }
            }
        } else {
            while (*p != '\n' && *p != '\0') ++p;
        }
        if (*p != '\n' || static_cast<std::size_t>(p - pLine) >= kMaxPiece) return Plain::kOther;
        m_nPos += static_cast<std::size_t>(p - pLine) + 1;
        return Plain::kSkipped;
    }
    // The position of the first c in the block from nFrom, or m_nEnd.
    std::size_t Find(char c, std::size_t nFrom) const noexcept;
    // Whether the bytes [nFrom, nTo) of the block hold a blank.
    bool HasBlank(std::size_t nFrom, std::size_t nTo) noexcept;

    int m_fd = -1;
    bool m_bReadError = false;
    bool m_bBlockHasNul = false;
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    // Where the next space and tab of the block are (m_nEnd: none), found
    // once for many lines.
    std::size_t m_nNextSpace = 0;
    std::size_t m_nNextTab = 0;
    static constexpr std::size_t kMaxPiece = RC_LINE_SIZE - 1;  // what fgets reads at most, newline included
    static constexpr std::size_t kSentinel = 8;                 // NUL bytes after the block's text
    char m_szLine[RC_LINE_SIZE];
    char m_buf[16384 + kSentinel];
};

// Lines as LineReader gives them, empty and comment lines skipped. Calls
// onLine(line, nEqual) for every other line (a view NUL-terminated at its
// end; nEqual: where its first "=" is, or its length when it has none) and
// stops at the first non-zero result, which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(LineReader& reader, OnLine&& onLine) {
    for (;;) {
        std::string_view line;
        std::size_t nEqual = 0;
        switch (reader.NextPlain(line, &nEqual)) {
        case LineReader::Plain::kLine:
            if (line.empty()) continue;
            break;
        case LineReader::Plain::kSkipped:
            continue;
        case LineReader::Plain::kOther:
            line = reader.NextContent();
            if (line.data() == nullptr) return 0;
            const void* pEqual = std::memchr(line.data(), '=', line.size());
            nEqual = pEqual != nullptr ? static_cast<std::size_t>(static_cast<const char*>(pEqual) - line.data())
                                       : line.size();
            break;
        }
        if (const int nResult = onLine(line, nEqual)) return nResult;
    }
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
