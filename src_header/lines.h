// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the loop that applies the line rules.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <cstddef>
#include <cstdio>

#include "src_header/ovfiletool.h"

namespace ov {

// The lines of a stream exactly as ReadLine and RemoveBlanks give them
// (pieces of at most RC_LINE_SIZE - 1 characters, the text ending at the
// newline or a NUL byte before it, one ending carriage return dropped,
// blanks removed), read in large blocks: one read for a whole settings
// file instead of a call per line, and one pass over each byte.
class LineReader {
public:
    // The buffers are written before they are read (Fill, Next): left
    // uninitialised rather than cleared, 17 KB for every file.
    // cppcheck-suppress uninitMemberVar
    explicit LineReader(FILE* fp) noexcept : m_fp(fp) {}
    // Straight from a descriptor: the tool's readers need no stream.
    // cppcheck-suppress uninitMemberVar
    explicit LineReader(int fd) noexcept : m_fd(fd) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    // The next line, valid until the next call; null at the end of the
    // input or on a read error (Failed() tells which).
    const char* Next() noexcept;
    bool Failed() const noexcept;

private:
    bool Fill() noexcept;
    FILE* m_fp = nullptr;
    int m_fd = -1;
    bool m_bReadError = false;
    std::size_t m_nPos = 0;
    std::size_t m_nEnd = 0;
    char m_szLine[RC_LINE_SIZE];
    char m_buf[16384];
};

// Lines as LineReader gives them, empty and comment lines skipped. Calls
// onLine(line) for every other line and stops at the first non-zero result,
// which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(LineReader& reader, OnLine&& onLine) {
    while (const char* pszLine = reader.Next()) {
        if (pszLine[0] == '\0' || pszLine[0] == '#') continue;
        if (const int nResult = onLine(pszLine)) return nResult;
    }
    return 0;
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
