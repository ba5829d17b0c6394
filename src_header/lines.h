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
    // (ForEachLine calls it first, inline); false for any other line.
    bool NextPlain(std::string_view& line) noexcept {
        char* pLine = m_buf + m_nPos;
        const char* p = FirstLowByte(pLine);
        if (*p != '\n') return false;
        const auto nLength = static_cast<std::size_t>(p - pLine);
        if (nLength >= kMaxPiece) return false;  // a long line comes in pieces
        m_nPos += nLength + 1;
        pLine[nLength] = '\0';
        line = {pLine, nLength};
        return true;
    }
    bool Failed() const noexcept { return m_bReadError; }

private:
    // bCommentsAsRead: a line that starts with '#' may keep its blanks,
    // since it is skipped whatever they are.
    std::string_view NextLine(bool bCommentsAsRead) noexcept;
    std::string_view NextCopied() noexcept;
    bool Fill() noexcept;
    // The first byte from p on that is at most 0x20 (a blank, a control
    // character, NUL): the block ends in such bytes, so the look stops there.
    static const char* FirstLowByte(const char* p) noexcept {
        if constexpr (std::endian::native == std::endian::little) {
            constexpr uint64_t kOnes = 0x0101010101010101U;
            for (;; p += 8) {
                uint64_t word = 0;
                std::memcpy(&word, p, sizeof word);
                // The lowest byte below 0x21 is marked exactly; marks above
                // it may be false, and are not looked at.
                const uint64_t low = (word - 0x21 * kOnes) & ~word & (0x80 * kOnes);
                if (low != 0) return p + (std::countr_zero(low) >> 3);
            }
        } else {
            while (static_cast<unsigned char>(*p) > 0x20) ++p;
            return p;
        }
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
// onLine(line) for every other line (a view NUL-terminated at its end) and
// stops at the first non-zero result, which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(LineReader& reader, OnLine&& onLine) {
    for (;;) {
        std::string_view line;
        if (!reader.NextPlain(line)) {
            line = reader.NextContent();
            if (line.data() == nullptr) return 0;
        } else if (line.empty() || line[0] == '#') {
            continue;
        }
        if (const int nResult = onLine(line)) return nResult;
    }
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
