// The line input every reader shares: ReadLine and RemoveBlanks (in the C
// interface), the walk over a descriptor's lines, and the lines of the
// settings and capability files as their readers see them.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <cstddef>
#include <string_view>

#include "src_header/ovfiletool.h"

namespace ov {

// The text of a piece of a line (its bytes without the newline), as the
// settings and capability files count it: up to its first NUL byte, less
// one carriage return that ends it.
std::size_t PieceText(const char* pPiece, std::size_t nSize) noexcept;

// The lines of a descriptor, from where it stands, read in large blocks:
// each line's bytes up to its newline, in pieces of at most a given size.
// One walk for every reader of lines; what a piece means is the caller's.
// The descriptor stays open; its offset moves.
class LineWalk {
public:
    // The largest piece Next gives: the block it reads. It lives in the
    // walk, not on the heap: a read needs no allocation that could fail.
    static constexpr std::size_t kMostPiece = std::size_t{16} << 10;

    explicit LineWalk(int fd) noexcept;
    // The next piece of at most nMost bytes (1 to kMostPiece), valid until
    // the next call; *pbEndsLine is false where the line goes on in the
    // next piece. False at the end of the input or on a read error
    // (Failed() tells which).
    bool Next(std::size_t nMost, std::string_view* pPiece, bool* pbEndsLine) noexcept;
    bool Failed() const noexcept { return m_nErrno != 0; }
    // Why it failed: the errno of the call that did.
    int Errno() const noexcept { return m_nErrno; }

private:
    // Reads more after the bytes still to be walked; false at the end or on an error.
    bool Fill() noexcept;

    int m_fd;
    std::size_t m_nAt = 0;
    std::size_t m_nEnd = 0;
    bool m_bEnd = false;
    int m_nErrno = 0;
    char m_buffer[kMostPiece];
};

// The lines of a descriptor as the settings and capability files count
// them: pieces of at most 1023 characters, as ReadLine reads them, which
// RemoveBlanks has cleaned; empty lines and comments ("#" first) passed over.
class LineReader {
public:
    // A line longer than the piece reads, as the driver reads its files, as
    // lines of its pieces, each passed over or returned as any line is. With
    // bWholeLines it is never returned in pieces: Next() passes over it
    // whole and returns an empty line for it, with TooLong() set, so that a
    // reader of text typed by a person can point at it.
    explicit LineReader(int fd, bool bWholeLines = false) noexcept : m_walk(fd), m_bWholeLines(bWholeLines) {}
    // The next line, valid until the next call; null at the end of the
    // input or on a read error (Failed() tells which).
    char* Next() noexcept;
    // Whether the line the last Next() returned stands for a line longer than
    // RC_LINE_SIZE - 1 bytes (with bWholeLines only).
    bool TooLong() const noexcept { return m_bTooLong; }
    bool Failed() const noexcept { return m_walk.Failed(); }
    int Errno() const noexcept { return m_walk.Errno(); }
    // The number of the line in the input (from 1) that the last Next()
    // returned, counting the lines it passed over: for messages that point
    // at a line.
    int Line() const noexcept { return m_nLine; }

private:
    // Reads the rest of a line that filled the piece, to its newline: whether
    // it held more than the line's end (a carriage return before the newline
    // is part of the end, as ReadLine takes it).
    bool RestOfLineHasText() noexcept;

    LineWalk m_walk;
    bool m_bWholeLines = false;
    bool m_bTooLong = false;
    int m_nLine = 0;
    bool m_bInLine = false;  // the last piece did not end its line
    char m_szLine[RC_LINE_SIZE] = {};
};

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
