// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the loop that applies the line rules.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <cstddef>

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
    explicit LineReader(int fd) noexcept : m_fd(fd) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // The next line, valid until the next call; null at the end of the
    // input or on a read error (Failed() tells which).
    const char* Next() noexcept { return NextLine(false); }
    // The next line that is neither empty nor a comment, or null.
    const char* NextContent() noexcept;
    bool Failed() const noexcept { return m_bReadError; }

private:
    // bCommentsAsRead: a line that starts with '#' may keep its blanks,
    // since it is skipped whatever they are.
    const char* NextLine(bool bCommentsAsRead) noexcept;
    const char* NextCopied() noexcept;
    bool Fill() noexcept;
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
    char m_szLine[RC_LINE_SIZE];
    char m_buf[16384];
};

// Lines as LineReader gives them, empty and comment lines skipped. Calls
// onLine(line) for every other line and stops at the first non-zero result,
// which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(LineReader& reader, OnLine&& onLine) {
    while (const char* pszLine = reader.NextContent()) {
        if (const int nResult = onLine(pszLine)) return nResult;
    }
    return 0;
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
