// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the lines of a descriptor as the readers see them.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <cstdio>
#include <memory>

#include "src_header/ovfiletool.h"

namespace ov {

// The lines of a descriptor, from where it stands, as ReadLine reads them
// and RemoveBlanks leaves them, empty lines and comments ("#" first)
// passed over. The descriptor stays open; its offset moves.
class LineReader {
public:
    // A line longer than the buffer reads, as the driver reads its files, as
    // lines of its pieces, each passed over or returned as any line is. With
    // bWholeLines it is never returned in pieces: Next() passes over it
    // whole and returns an empty line for it, with TooLong() set, so that a
    // reader of text typed by a person can point at it.
    explicit LineReader(int fd, bool bWholeLines = false) noexcept;
    // The next line, valid until the next call; null at the end of the
    // input or on a read error (Failed() tells which).
    char* Next() noexcept;
    // Whether the line the last Next() returned stands for a line longer than
    // RC_LINE_SIZE - 1 bytes (with bWholeLines only).
    bool TooLong() const noexcept { return m_bTooLong; }
    bool Failed() const noexcept { return m_bFailed; }
    // Why it failed: the errno of the call that did.
    int Errno() const noexcept { return m_nErrno; }
    // The number of the line in the input (from 1) that the last Next()
    // returned, counting the lines it passed over: for messages that point
    // at a line.
    int Line() const noexcept { return m_nLine; }

private:
    bool RestOfLineHasText() noexcept;
    struct Closer {
        void operator()(FILE* fp) const noexcept { (void)std::fclose(fp); }
    };
    std::unique_ptr<FILE, Closer> m_fp;
    bool m_bFailed = false;
    int m_nErrno = 0;
    int m_nLine = 0;
    bool m_bInLine = false;  // the last read stopped inside a line longer than the buffer
    bool m_bWholeLines = false;
    bool m_bTooLong = false;
    char m_szLine[RC_LINE_SIZE] = {};
};

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
