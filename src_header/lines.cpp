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

// Copies n bytes of text to pszOut without their blanks; returns the end.
char* CopyWithoutBlanks(char* pszOut, const char* pText, std::size_t n) noexcept {
    // Lines without a blank (a settings file's) go in one piece.
    if (std::memchr(pText, ' ', n) == nullptr && std::memchr(pText, '\t', n) == nullptr) {
        std::memcpy(pszOut, pText, n);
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
    if (m_fp != nullptr) {
        m_nEnd = std::fread(m_buf, 1, sizeof m_buf, m_fp);
        return m_nEnd > 0;
    }
    for (;;) {
        const ssize_t n = ::read(m_fd, m_buf, sizeof m_buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) m_bReadError = true;  // a read error must not pass for the end
        if (n <= 0) return false;
        m_nEnd = static_cast<std::size_t>(n);
        return true;
    }
}

bool LineReader::Failed() const noexcept { return m_fp != nullptr ? std::ferror(m_fp) != 0 : m_bReadError; }

const char* LineReader::Next() noexcept {
    if (m_nPos == m_nEnd && !Fill()) return nullptr;
    constexpr std::size_t kMaxPiece = RC_LINE_SIZE - 1;  // what fgets reads at most, newline included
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
    // The carriage return of a CR-LF ending is not a blank: when it ends the
    // text, it is the last character written.
    if (cLast == '\r') --pszOut;
    *pszOut = '\0';
    return m_szLine;
}

}  // namespace ov
