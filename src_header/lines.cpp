// Line input shared by the settings file and the capability file.
#include "src_header/lines.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"

bool ReadLine(char* pszBuf, int nSize, FILE* fp) {
    OV_ASSERT(pszBuf != nullptr && fp != nullptr && nSize > 1);
    if (std::fgets(pszBuf, nSize, fp) == nullptr) return false;
    // The text ends at the newline, or at a NUL byte before it (strchr stops
    // there too).
    char* pszNewline = std::strchr(pszBuf, '\n');
    std::size_t nLength = 0;
    if (pszNewline != nullptr) {
        *pszNewline = '\0';
        nLength = static_cast<std::size_t>(pszNewline - pszBuf);
    } else {
        nLength = std::strlen(pszBuf);
    }
    // Files edited on other systems end their lines in CR-LF: the one
    // carriage return that ends the text is not part of it.
    if (nLength > 0 && pszBuf[nLength - 1] == '\r') pszBuf[nLength - 1] = '\0';
    return true;
}

void RemoveBlanks(char* pszLine) {
    OV_ASSERT(pszLine != nullptr);
    // Most lines have no blank, or blanks only after their key.
    char* pszOut = pszLine + std::strcspn(pszLine, " \t");
    for (const char* p = pszOut; *p != '\0'; ++p) {
        if (*p != ' ' && *p != '\t') *pszOut++ = *p;
    }
    *pszOut = '\0';
}

namespace ov {
namespace {

// 1 for the bytes a line keeps, 0 for the blanks RemoveBlanks removes.
constexpr std::array<unsigned char, 256> kKeep = [] {
    std::array<unsigned char, 256> keep{};
    keep.fill(1);
    keep[' '] = 0;
    keep['\t'] = 0;
    return keep;
}();

// Copies n bytes of text to pszOut (which may be pText: it never gets
// ahead of the text) without their blanks; returns the end.
char* CopyWithoutBlanks(char* pszOut, const char* pText, std::size_t n) noexcept {
    // Lines without a blank (a settings file's) go in one piece.
    if (std::memchr(pText, ' ', n) == nullptr && std::memchr(pText, '\t', n) == nullptr) {
        std::memmove(pszOut, pText, n);
        return pszOut + n;
    }
    // Every byte is written and a blank written over: no branch on the
    // data, which the capability file's lists make costly.
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(pText[i]);
        *pszOut = static_cast<char>(c);
        pszOut += kKeep[c];
    }
    return pszOut;
}

}  // namespace

bool LineReader::Fill() noexcept {
    m_nPos = 0;
    m_nEnd = 0;
    std::memset(m_buf, 0, kSentinel);  // no text, until a read brings some
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buf, sizeof m_buf - kSentinel);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) m_bReadError = true;  // a read error must not pass for the end
        if (n <= 0) return false;
        m_nEnd = static_cast<std::size_t>(n);
        std::memset(m_buf + m_nEnd, 0, kSentinel);
        // Looked for when a line of the block is not plain, not before: a
        // settings file's blocks never are.
        m_nBlockHasNul = kNotLooked;
        m_nNextSpace = kNotLooked;
        m_nNextTab = kNotLooked;
        return true;
    }
}

std::size_t LineReader::Find(char c, std::size_t nFrom) const noexcept {
    const void* pFound = std::memchr(m_buf + nFrom, c, m_nEnd - nFrom);
    return pFound == nullptr ? m_nEnd : static_cast<std::size_t>(static_cast<const char*>(pFound) - m_buf);
}

bool LineReader::HasBlank(std::size_t nFrom, std::size_t nTo) noexcept {
    // A position behind the line was a blank of an earlier line: look again
    // from here.
    if (m_nNextSpace < nFrom || m_nNextSpace == kNotLooked) m_nNextSpace = Find(' ', nFrom);
    if (m_nNextTab < nFrom || m_nNextTab == kNotLooked) m_nNextTab = Find('\t', nFrom);
    return m_nNextSpace < nTo || m_nNextTab < nTo;
}

std::string_view LineReader::NextContent() noexcept {
    for (;;) {
        const std::string_view line = NextLine(true);
        if (line.data() == nullptr || (!line.empty() && line[0] != '#')) return line;
    }
}

const char* LineReader::Next() noexcept { return NextLine(false).data(); }

std::string_view LineReader::NextLine(bool bCommentsAsRead) noexcept {
    if (m_nPos == m_nEnd && !Fill()) return {};
    if (m_nBlockHasNul == kNotLooked) m_nBlockHasNul = std::memchr(m_buf, '\0', m_nEnd) != nullptr ? 1 : 0;
    if (m_nBlockHasNul == 1) return NextCopied();
    char* pLine = m_buf + m_nPos;
    const std::size_t nSpan = std::min(m_nEnd - m_nPos, kMaxPiece);
    auto* pNewline = static_cast<char*>(std::memchr(pLine, '\n', nSpan));
    if (pNewline == nullptr) return NextCopied();
    const std::size_t nFrom = m_nPos;
    m_nPos = static_cast<std::size_t>(pNewline - m_buf) + 1;
    // The carriage return of a CR-LF ending is not a blank: when it ends the
    // text, it is the last character kept.
    const bool bCrLast = pNewline > pLine && pNewline[-1] == '\r';
    char* pEnd = pNewline;
    if (!(bCommentsAsRead && pLine[0] == '#') && HasBlank(nFrom, m_nPos - 1)) {
        pEnd = CopyWithoutBlanks(pLine, pLine, static_cast<std::size_t>(pNewline - pLine));
    }
    if (bCrLast) --pEnd;
    *pEnd = '\0';
    return {pLine, static_cast<std::size_t>(pEnd - pLine)};
}

// A line cut by the end of the block, or in a block with a NUL byte.
std::string_view LineReader::NextCopied() noexcept {
    char* pszOut = m_szLine;
    std::size_t nRaw = 0;
    bool bText = true;  // before the first NUL byte
    char cLast = '\0';  // the last character of the text
    for (;;) {
        const char* pSegment = m_buf + m_nPos;
        const std::size_t nSpan = std::min(m_nEnd - m_nPos, kMaxPiece - nRaw);
        const auto* pNewline = static_cast<const char*>(std::memchr(pSegment, '\n', nSpan));
        const std::size_t nLength = pNewline != nullptr ? static_cast<std::size_t>(pNewline - pSegment) : nSpan;
        if (bText) {
            const auto* pNul = static_cast<const char*>(std::memchr(pSegment, '\0', nLength));
            const std::size_t nText = pNul != nullptr ? static_cast<std::size_t>(pNul - pSegment) : nLength;
            pszOut = CopyWithoutBlanks(pszOut, pSegment, nText);
            if (nText > 0) cLast = pSegment[nText - 1];
            bText = pNul == nullptr;
        }
        nRaw += nLength;
        m_nPos += nLength;
        if (pNewline != nullptr) {
            ++m_nPos;
            break;
        }
        if (nRaw == kMaxPiece || !Fill()) break;
    }
    if (cLast == '\r') --pszOut;
    *pszOut = '\0';
    return {m_szLine, static_cast<std::size_t>(pszOut - m_szLine)};
}

}  // namespace ov
