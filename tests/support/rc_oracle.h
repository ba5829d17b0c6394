// The settings file read line by line through the C interface, as the
// driver's other programs read it: what the block reader must match.
#ifndef OVPRINTCONF_TESTS_SUPPORT_RC_ORACLE_H
#define OVPRINTCONF_TESTS_SUPPORT_RC_ORACLE_H

#include <cstring>
#include <string_view>

#include "src_header/ovfiletool.h"
#include "tests/support/memory_file.h"

namespace ovtest {

// Reads text into pRcInfo: 0, or ERR_PRINTER_NAME (with no report) for a
// line before the header, a second header or an unusable one.
inline int OracleLoadRc(std::string_view text, RcInfo* pRcInfo) {
    const StreamPtr fp = MemoryStream(text);
    char szLine[RC_LINE_SIZE];
    char szValue[RC_LINE_SIZE];
    bool bHeaderSeen = false;
    while (ReadLine(szLine, sizeof szLine, fp.get())) {
        RemoveBlanks(szLine);
        if (szLine[0] == '\0' || szLine[0] == '#') continue;
        if (szLine[0] == '[') {
            const char* pszEnd = std::strchr(szLine, ']');
            const std::size_t nName =
                pszEnd != nullptr ? static_cast<std::size_t>(pszEnd - szLine - 1) : std::strlen(szLine) - 1;
            if (bHeaderSeen || nName == 0 || nName >= RC_NAME_SIZE) return ERR_PRINTER_NAME;
            std::memcpy(pRcInfo->szPrinter, szLine + 1, nName);
            pRcInfo->szPrinter[nName] = '\0';
            bHeaderSeen = true;
            continue;
        }
        if (!bHeaderSeen) return ERR_PRINTER_NAME;
        const int nIndex = FindParamByKey(szLine, szValue);
        if (nIndex < 0) continue;
        switch (GetParamType(nIndex, pRcInfo)) {
        case PARAM_TYPE_LIST:
            (void)SetSelectParam(nIndex, szValue, pRcInfo, 0);
            break;
        case PARAM_TYPE_NUMBER:
            (void)SetNumericalParam(nIndex, szValue, pRcInfo, 0);
            break;
        default:
            break;
        }
    }
    return 0;
}

}  // namespace ovtest

#endif  // OVPRINTCONF_TESTS_SUPPORT_RC_ORACLE_H
