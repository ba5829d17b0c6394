// The settings file: its reader and its writer.
#include "src_header/rcfile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "src_header/fdutil.h"
#include "src_header/lines.h"
#include "src_header/ovassert.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"
#include "src_header/replacement.h"
#include "src_header/report.h"
#include "src_header/text.h"

namespace ov {

namespace {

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

namespace {

int LoadRcLines(LineReader& reader, const char* pszPath, RcInfo* pRcInfo, StoredValues* pStored) {
    OV_ASSERT(pRcInfo != nullptr);
    bool bHeaderSeen = false;
    const int nResult = ForEachLine(reader, [&](std::string_view line, std::size_t nEqual) -> int {
        const char* pszLine = line.data();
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
        const char* pszValue = nullptr;
        const int nIndex = SplitKeyedLine(line, nEqual, &pszValue);
        if (pszValue == nullptr) return 0;
        const std::string_view value(pszValue, static_cast<std::size_t>(line.data() + line.size() - pszValue));
        (void)SetEntry(nIndex, value, pRcInfo, 0);
        if (pStored != nullptr) pStored->Note(nIndex, pszLine, pszValue);
        return 0;
    });
    if (nResult != 0) return ov::Report(static_cast<unsigned>(nResult), nullptr);
    // A read error is not the end of the file: settings would be lost.
    if (reader.Failed()) return ov::Report(ERR_OPEN_FILE, pszPath);
    return 0;
}

}  // namespace

int LoadRcFd(int fd, const char* pszPath, RcInfo* pRcInfo, StoredValues* pStored) {
    OV_ASSERT(fd >= 0);
    LineReader reader(fd);
    return LoadRcLines(reader, pszPath, pRcInfo, pStored);
}

void StoredValues::Note(int nIndex, const char* pszLine, const char* pszValue) {
    if (nIndex >= 0 && nIndex < RC_PARAM_COUNT) {
        entries[static_cast<std::size_t>(nIndex)] = pszValue;
    } else if (std::string_view(pszLine).starts_with(kResolutionKey) && pszLine[kResolutionKey.size()] == '=') {
        resolution = pszValue;
    }
}

std::string_view ResolutionLineValue(const RcParam& resolution) {
    return resolution.pnInner[resolution.nIndex] == 0 ? "300" : "600";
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
        if (i == kResolutionIndex) {
            // Derived for the driver's other programs; never read back.
            AppendLine(out, kResolutionKey, ResolutionLineValue(param));
        }
        AppendLine(out, param.pszName, param.ppszValue[param.nIndex]);
    }
    return out;
}

}  // namespace ov

int LoadRcFile(const char* pszPath, RcInfo* pRcInfo) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const ov::UniqueFd fd = ov::OpenRegularFd(pszPath);
    if (!fd) return ov::Report(ERR_OPEN_FILE, pszPath);
    return ov::LoadRcFd(fd.Get(), pszPath, pRcInfo);
}

int SaveRcFile(const char* pszPath, RcInfo* pRcInfo) { return ov::SaveRcFile(pszPath, pRcInfo, nullptr); }

int ov::SaveRcFile(const char* pszPath, RcInfo* pRcInfo, SaveFailure* pFailure, const struct stat* pRead) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const std::string content = FormatRcFile(pRcInfo);
    // The driver's other programs, run as other users, read and write the
    // file without our lock: it changes in one step, and keeps its owner
    // and permission bits (the driver ships it 0666).
    FileReplacement replacement(pszPath, pRead);
    const bool bCreated = replacement.Create();
    if (bCreated && replacement.Write(content, 0666)) {
        switch (replacement.Commit()) {
        case FileReplacement::Outcome::kDone:
            return 0;
        case FileReplacement::Outcome::kReplaced:
            return kSaveReplaced;
        case FileReplacement::Outcome::kFailed:
            break;
        }
    }
    if (pFailure != nullptr) *pFailure = {errno, !bCreated};
    return Report(ERR_OPEN_FILE, pszPath);
}
