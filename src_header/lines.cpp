// Line input shared by the settings file and the capability file.
#include "src_header/lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"

namespace {

// What ReadLine does to what fgets read.
void CutAtLineEnd(char* pszBuf) {
    // The text ends at the newline, or at a NUL byte before it (strchr stops
    // there too).
    char* pszNewline = std::strchr(pszBuf, '\n');
    if (pszNewline != nullptr) *pszNewline = '\0';
    // Files edited on other systems end their lines in CR-LF: the one
    // carriage return that ends the text is not part of it.
    const std::size_t nLength = std::strlen(pszBuf);
    if (nLength > 0 && pszBuf[nLength - 1] == '\r') pszBuf[nLength - 1] = '\0';
}

}  // namespace

bool ReadLine(char* pszBuf, int nSize, FILE* fp) {
    OV_ASSERT(pszBuf != nullptr && fp != nullptr && nSize > 1);
    if (std::fgets(pszBuf, nSize, fp) == nullptr) return false;
    CutAtLineEnd(pszBuf);
    return true;
}

void RemoveBlanks(char* pszLine) {
    OV_ASSERT(pszLine != nullptr);
    char* pszOut = pszLine;
    for (const char* p = pszLine; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') *pszOut++ = *p;
    }
    *pszOut = '\0';
}

namespace ov {

// A stream of its own on a duplicate, so that closing it leaves fd open.
// Without one (no descriptor or memory left) the read fails: an empty file
// would drop the settings.
LineReader::LineReader(int fd, bool bWholeLines) noexcept : m_bWholeLines(bWholeLines) {
    const int nCopy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (nCopy >= 0) m_fp.reset(::fdopen(nCopy, "r"));
    if (nCopy >= 0 && !m_fp) ::close(nCopy);
    m_bFailed = !m_fp;
    if (m_bFailed) m_nErrno = errno;
}

// Reads the rest of a line that filled the buffer, to its newline: whether
// it held more than the line's end (a carriage return before the newline
// is part of the end, as ReadLine takes it).
bool LineReader::RestOfLineHasText() noexcept {
    std::size_t nRest = 0;
    bool bOnlyReturn = true;
    for (int c = 0; (c = std::getc(m_fp.get())) != EOF && c != '\n';) {
        bOnlyReturn = bOnlyReturn && nRest == 0 && c == '\r';
        ++nRest;
    }
    return nRest > 0 && !bOnlyReturn;
}

char* LineReader::Next() noexcept {
    constexpr std::size_t nLast = sizeof m_szLine - 1;
    for (;;) {
        if (!m_bInLine) ++m_nLine;
        // ReadLine, with a look at what fgets read before it is cut: a read
        // that fills the buffer ends in a NUL at its very end, and reached
        // the end of its line only if its last byte is the newline (a
        // carriage return or a NUL byte there is text).
        m_szLine[nLast] = '\1';
        if (m_bFailed || std::fgets(m_szLine, sizeof m_szLine, m_fp.get()) == nullptr) break;
        m_bInLine = m_szLine[nLast] == '\0' && m_szLine[nLast - 1] != '\n';
        CutAtLineEnd(m_szLine);
        m_bTooLong = false;
        if (m_bInLine && m_bWholeLines) {
            m_bInLine = false;
            m_bTooLong = RestOfLineHasText();
            if (m_bTooLong) {
                m_szLine[0] = '\0';
                return m_szLine;
            }
        }
        RemoveBlanks(m_szLine);
        if (m_szLine[0] != '\0' && m_szLine[0] != '#') return m_szLine;
    }
    // A read error must not pass for the end of the file.
    if (m_fp && std::ferror(m_fp.get())) {
        m_bFailed = true;
        m_nErrno = errno;
    }
    return nullptr;
}

}  // namespace ov
