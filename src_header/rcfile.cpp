// The settings file: its reader and its writer.
#include "src_header/rcfile.h"

#include <cerrno>
#include <cstring>
#include <new>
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

}  // namespace

std::string_view HeaderName(const char* pszLine) noexcept {
    if (!IsHeaderLine(pszLine)) return {};
    const std::string_view name = std::string_view(pszLine + 1).substr(0, std::strcspn(pszLine + 1, "]"));
    return name.size() < RC_NAME_SIZE ? name : std::string_view();
}

// The header first (see HeaderName). Then each line "key=value" sets its
// entry; unknown keys, lines without "=" and values that name no choice are
// passed over, and the entry keeps what it had.
Failure LoadRcFd(int fd, RcInfo* pRcInfo, StoredText* pStored) {
    OV_ASSERT(fd >= 0 && pRcInfo != nullptr);
    LineReader reader(fd);
    bool bHeaderRead = false;
    int nNextKey = 0;  // the file lists the entries in table order, as a rule
    while (char* pszLine = reader.Next()) {
        if (!bHeaderRead) {
            const std::string_view name = HeaderName(pszLine);
            if (name.empty()) return {ERR_PRINTER_NAME, 0, Step::kHeader};
            name.copy(pRcInfo->szPrinter, name.size());
            pRcInfo->szPrinter[name.size()] = '\0';
            bHeaderRead = true;
            continue;
        }
        if (IsHeaderLine(pszLine)) return {ERR_PRINTER_NAME, 0, Step::kHeader};
        char* pszEqual = std::strchr(pszLine, '=');
        if (pszEqual == nullptr) continue;
        *pszEqual = '\0';
        const int nIndex = FindKey(pszLine, pRcInfo, nNextKey);
        if (nIndex >= 0) nNextKey = nIndex + 1;
        (void)SetEntry(nIndex, pszEqual + 1, pRcInfo, 0);
        if (pStored != nullptr) pStored->Note(nIndex, pszLine, pszEqual + 1);
    }
    // A read error is not the end of the file: settings would be lost.
    if (reader.Failed()) return FileFailure(Step::kRead, reader.Errno());
    return {};
}

void StoredText::Note(int nIndex, std::string_view key, const char* pszValue) {
    if (nIndex >= 0 && nIndex < RC_PARAM_COUNT) {
        entries[static_cast<std::size_t>(nIndex)] = pszValue;
    } else if (key == kResolutionKey) {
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

// The C interface lets no exception out: a failed allocation is the
// module's own error, reported as every other is.
int LoadRcFile(const char* pszPath, RcInfo* pRcInfo) try {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const ov::UniqueFd fd = ov::OpenRegularFd(pszPath);
    if (!fd) return ov::Report(ERR_OPEN_FILE, pszPath);
    return ov::Report(ov::LoadRcFd(fd.Get(), pRcInfo), pszPath);
} catch (const std::bad_alloc&) {
    return ov::Report(ERR_NO_MEMORY, nullptr);
}

int SaveRcFile(const char* pszPath, RcInfo* pRcInfo) try {
    return ov::Report(ov::SaveRcFile(pszPath, pRcInfo, nullptr), pszPath);
} catch (const std::bad_alloc&) {
    return ov::Report(ERR_NO_MEMORY, nullptr);
}

ov::Failure ov::SaveRcFile(const char* pszPath, RcInfo* pRcInfo, const FileSnapshot* pRead) {
    OV_ASSERT(pszPath != nullptr && pRcInfo != nullptr);
    const std::string content = FormatRcFile(pRcInfo);
    // The driver's other programs, run as other users, read and write the
    // file without our lock: it changes in one step, and keeps its owner
    // and permission bits (the driver ships it 0666).
    FileReplacement replacement(pszPath, pRead);
    if (!replacement.Create()) return FileFailure(Step::kScratch);
    if (!replacement.Write(content, 0666)) {
        return FileFailure(replacement.Refused() ? Step::kAccess : Step::kWrite);
    }
    switch (replacement.Commit()) {
    case FileReplacement::Outcome::kDone:
        return {};
    case FileReplacement::Outcome::kReplaced:
        return FileFailure(Step::kReplaced, 0);
    case FileReplacement::Outcome::kFailed:
        break;
    }
    return FileFailure(Step::kRename);
}
