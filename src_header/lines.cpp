// Line input shared by every reader of lines.
#include "src_header/lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"

bool ReadLine(char* pszBuf, int nSize, FILE* fp) {
    OV_ASSERT(pszBuf != nullptr && fp != nullptr && nSize > 1);
    if (std::fgets(pszBuf, nSize, fp) == nullptr) return false;
    // fgets stops after a newline: the piece is what stands before it.
    const char* pszNewline = std::strchr(pszBuf, '\n');
    const std::size_t nPiece =
        pszNewline != nullptr ? static_cast<std::size_t>(pszNewline - pszBuf) : std::strlen(pszBuf);
    pszBuf[ov::PieceText(pszBuf, nPiece)] = '\0';
    return true;
}

void RemoveBlanks(char* pszLine) {
    OV_ASSERT(pszLine != nullptr);
    // Most lines hold no blank: one fast scan finds the first, and only
    // what follows it is moved.
    char* pszOut = pszLine + std::strcspn(pszLine, " \t");
    for (const char* p = pszOut; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') *pszOut++ = *p;
    }
    *pszOut = '\0';
}

namespace ov {

std::size_t PieceText(const char* pPiece, std::size_t nSize) noexcept {
    // The text ends at a NUL byte; files edited on other systems end their
    // lines in CR-LF, and that carriage return is not part of it.
    const void* pNul = std::memchr(pPiece, '\0', nSize);
    if (pNul != nullptr) nSize = static_cast<std::size_t>(static_cast<const char*>(pNul) - pPiece);
    if (nSize > 0 && pPiece[nSize - 1] == '\r') --nSize;
    return nSize;
}

// The block is filled before it is read: clearing 16 KiB for each file
// would cost more than reading a small one.
// cppcheck-suppress uninitMemberVar
LineWalk::LineWalk(int fd) noexcept : m_fd(fd) {}

bool LineWalk::Fill() noexcept {
    if (m_bEnd || Failed()) return false;
    // What is left moves to the front, so that a whole piece fits after it.
    std::memmove(m_buffer, m_buffer + m_nAt, m_nEnd - m_nAt);
    m_nEnd -= m_nAt;
    m_nAt = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buffer + m_nEnd, kMostPiece - m_nEnd);
        if (n < 0 && errno == EINTR) continue;
        // A read error must not pass for the end of the file.
        if (n < 0) m_nErrno = errno != 0 ? errno : EIO;
        if (n <= 0) {
            m_bEnd = true;
            return false;
        }
        m_nEnd += static_cast<std::size_t>(n);
        return true;
    }
}

bool LineWalk::Next(std::size_t nMost, std::string_view* pPiece, bool* pbEndsLine) noexcept {
    OV_ASSERT(nMost > 0 && nMost <= kMostPiece);
    for (;;) {
        const std::size_t nAvailable = m_nEnd - m_nAt;
        const char* pAt = m_buffer + m_nAt;
        const std::size_t nLook = nAvailable < nMost ? nAvailable : nMost;
        if (const void* pNewline = nLook > 0 ? std::memchr(pAt, '\n', nLook) : nullptr) {
            const auto nPiece = static_cast<std::size_t>(static_cast<const char*>(pNewline) - pAt);
            *pPiece = {pAt, nPiece};
            *pbEndsLine = true;
            m_nAt += nPiece + 1;
            return true;
        }
        if (nAvailable >= nMost) {
            *pPiece = {pAt, nMost};
            *pbEndsLine = false;
            m_nAt += nMost;
            return true;
        }
        if (Fill()) continue;
        if (Failed() || nAvailable == 0) return false;
        // The last line of a file without a final newline (Fill moved it
        // to the front).
        *pPiece = {m_buffer + m_nAt, nAvailable};
        *pbEndsLine = true;
        m_nAt = m_nEnd;
        return true;
    }
}

bool LineReader::RestOfLineHasText() noexcept {
    std::size_t nRest = 0;
    bool bOnlyReturn = true;
    std::string_view piece;
    for (bool bEndsLine = false; !bEndsLine && m_walk.Next(sizeof m_szLine - 1, &piece, &bEndsLine);) {
        for (const char c : piece) {
            bOnlyReturn = bOnlyReturn && nRest == 0 && c == '\r';
            ++nRest;
        }
    }
    return nRest > 0 && !bOnlyReturn;
}

char* LineReader::Next() noexcept {
    std::string_view piece;
    for (bool bEndsLine = false; m_walk.Next(sizeof m_szLine - 1, &piece, &bEndsLine);) {
        if (!m_bInLine) ++m_nLine;
        m_bInLine = !bEndsLine;
        const std::size_t nText = PieceText(piece.data(), piece.size());
        std::memcpy(m_szLine, piece.data(), nText);
        m_szLine[nText] = '\0';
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
    return nullptr;
}

}  // namespace ov
