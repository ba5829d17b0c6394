// The settings file: line input shared with the capability file, the
// reader and the writer.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "src_header/fileutil.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/ovfiletool_internal.h"

namespace ov {

namespace {

void AppendNumber(std::string& out, int n) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, n);
    out.append(buf, result.ptr);
}

void AppendLine(std::string& out, std::string_view key, std::string_view value) {
    out += key;
    out += '=';
    out += value;
    out += '\n';
}

// The printer name of a header line: after "[", up to the first "]" or the
// end of the line.
std::string_view HeaderName(const char* pszLine) {
    std::string_view name(pszLine + 1);
    return name.substr(0, name.find(']'));
}

}  // namespace

int LoadRcStream(FILE* fp, const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(fp != nullptr && pRcInfo != nullptr);
    char szValue[RC_LINE_SIZE];
    bool bHeaderSeen = false;
    const int nResult = ForEachLine(fp, [&](const char* pszLine) -> int {
        if (pszLine[0] == '[') {
            const std::string_view name = HeaderName(pszLine);
            if (bHeaderSeen || name.empty() || name.size() >= RC_NAME_SIZE) return ERR_PRINTER_NAME;
            name.copy(pRcInfo->szPrinter, name.size());
            pRcInfo->szPrinter[name.size()] = '\0';
            bHeaderSeen = true;
            return 0;
        }
        if (!bHeaderSeen) return ERR_PRINTER_NAME;
        // Unknown keys, lines without "=" and unknown value names are
        // tolerated: the entry keeps its previous setting.
        const int nIndex = FindParamByKey(pszLine, szValue);
        switch (GetParamType(nIndex, pRcInfo)) {
        case PARAM_TYPE_LIST:
            SetSelectParam(nIndex, szValue, pRcInfo, 0);
            break;
        case PARAM_TYPE_NUMBER:
            SetNumericalParam(nIndex, szValue, pRcInfo, 0);
            break;
        default:
            break;
        }
        return 0;
    });
    if (nResult != 0) return ov::Report(static_cast<unsigned>(nResult), nullptr);
    // A read error is not the end of the file: settings would be lost.
    if (std::ferror(fp)) return ov::Report(ERR_OPEN_FILE, pszPath);
    return 0;
}

std::string FormatRcFile(const RcInfo* pRcInfo) {
    OV_ASSERT(pRcInfo != nullptr);
    std::string out;
    out.reserve(1024);
    out += '[';
    out += pRcInfo->szPrinter;
    out += "]\n";
    for (int i = 0; i < RC_PARAM_COUNT; ++i) {
        const RcParam& param = pRcInfo->pParams[i];
        if (GetParamType(i, pRcInfo) == PARAM_TYPE_NUMBER) {
            out += param.pszName;
            out += '=';
            AppendNumber(out, param.nValue);
            out += '\n';
            continue;
        }
        OV_ASSERT(param.nIndex >= 0 && param.nIndex < param.nCount);
        if (i == 1) {
            // Derived for the driver's other programs; never read back.
            AppendLine(out, "OVResolution", param.pnInner[param.nIndex] == 0 ? "300" : "600");
        }
        AppendLine(out, param.pszName, param.ppszValue[param.nIndex]);
    }
    return out;
}

}  // namespace ov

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

int LoadRcFile(const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const ov::FilePtr fp = ov::OpenRegularFile(pszPath);
    if (!fp) return ov::Report(ERR_OPEN_FILE, pszPath);
    return ov::LoadRcStream(fp.get(), pszPath, pRcInfo);
}

int SaveRcFile(const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const std::string content = ov::FormatRcFile(pRcInfo);
    // The driver's other programs, run as other users, read and write the
    // file without our lock: it changes in one step and is always 0666.
    ov::FileReplacement replacement(pszPath);
    if (!replacement.Create() || !replacement.Write(content, 0666) || !replacement.Commit()) {
        return ov::Report(ERR_OPEN_FILE, pszPath);
    }
    return 0;
}
