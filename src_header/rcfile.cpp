// The settings file: line input shared with the capability file, the
// reader and the writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "ovassert.h"
#include "ovfiletool.h"
#include "ovfiletool_internal.h"

namespace ov {

void UniqueFd::Reset(int fd) noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = fd;
}

bool UniqueFd::Close() noexcept { return ::close(Release()) == 0; }

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

FilePtr OpenRegularFile(const char* pszPath) noexcept {
    // O_NONBLOCK: opening a FIFO must not hang the run waiting for a writer.
    UniqueFd fd(::open(pszPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return nullptr;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) return nullptr;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    FilePtr fp(::fdopen(fd.Get(), "r"));
    if (fp) fd.Release();
    return fp;
}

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

bool WriteAll(int fd, std::string_view data) noexcept {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the directory entries of a completed replacement durable before the
// backup goes away. Best effort: not every file system can sync a directory.
void SyncDirectoryOf(const std::string& path) noexcept {
    UniqueFd fd(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd) ::fsync(fd.Get());
}

// The settings live in the backup while the new file is written. Until
// Commit(), destroying this puts the backup back over whatever stands at the
// settings path, so every failing step leaves the old file in place.
class PendingReplacement {
public:
    PendingReplacement(const char* pszPath, const std::string& backup) : m_path(pszPath), m_backup(backup) {}
    PendingReplacement(const PendingReplacement&) = delete;
    PendingReplacement& operator=(const PendingReplacement&) = delete;
    ~PendingReplacement() {
        if (!m_committed) std::rename(m_backup.c_str(), m_path);
    }
    void Commit() noexcept {
        m_committed = true;
        ::unlink(m_backup.c_str());
    }

private:
    const char* m_path;
    const std::string& m_backup;
    bool m_committed = false;
};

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
    char* pszNewline = std::strchr(pszBuf, '\n');
    if (pszNewline != nullptr) *pszNewline = '\0';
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
    const std::string backup = std::string(pszPath) + ".old";

    if (std::rename(pszPath, backup.c_str()) != 0) return ov::Report(ERR_OPEN_FILE, backup.c_str());
    ov::PendingReplacement replacement(pszPath, backup);

    // Nothing may stand at the path now; whatever appeared there, a planted
    // symbolic link above all, is not written through.
    ov::UniqueFd fd(::open(pszPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd) return ov::Report(ERR_OPEN_FILE, pszPath);
    if (!ov::WriteAll(fd.Get(), content)) return ov::Report(ERR_OPEN_FILE, pszPath);
    // The driver's other programs, run as other users, read and write the
    // file: 0666 whatever the umask. Best effort, as it always was.
    ::fchmod(fd.Get(), 0666);
    if (::fsync(fd.Get()) != 0 || !fd.Close()) return ov::Report(ERR_OPEN_FILE, pszPath);

    ov::SyncDirectoryOf(pszPath);
    replacement.Commit();
    return 0;
}
