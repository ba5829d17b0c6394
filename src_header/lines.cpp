// Line input shared by the settings file and the capability file.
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
