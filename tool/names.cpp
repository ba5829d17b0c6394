#include "tool/names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ov {
namespace {

// Calls lookup(buffer, size, &name) with a buffer that grows while the
// entry does not fit (ERANGE); the name it found, or "" where none is.
template <typename Lookup>
std::string NameFrom(Lookup lookup, int nSizeName) {
    const long nSuggested = ::sysconf(nSizeName);
    std::vector<char> buffer(nSuggested > 0 ? static_cast<std::size_t>(nSuggested) : 1024);
    // A database entry larger than a megabyte is no name to show.
    constexpr std::size_t kMost = std::size_t{1} << 20;
    std::string name;
    while (lookup(buffer.data(), buffer.size(), &name) == ERANGE && buffer.size() < kMost) {
        buffer.resize(buffer.size() * 2);
    }
    return name;
}

}  // namespace

std::string UserName(uid_t uid) {
    std::string name = NameFrom(
        [uid](char* pBuf, std::size_t nSize, std::string* pName) {
            passwd record{};
            passwd* pFound = nullptr;
            const int nError = ::getpwuid_r(uid, &record, pBuf, nSize, &pFound);
            if (nError == 0 && pFound != nullptr && pFound->pw_name != nullptr) *pName = pFound->pw_name;
            return nError;
        },
        _SC_GETPW_R_SIZE_MAX);
    return name.empty() ? std::to_string(uid) : name;
}

std::string GroupName(gid_t gid) {
    std::string name = NameFrom(
        [gid](char* pBuf, std::size_t nSize, std::string* pName) {
            group record{};
            group* pFound = nullptr;
            const int nError = ::getgrgid_r(gid, &record, pBuf, nSize, &pFound);
            if (nError == 0 && pFound != nullptr && pFound->gr_name != nullptr) *pName = pFound->gr_name;
            return nError;
        },
        _SC_GETGR_R_SIZE_MAX);
    return name.empty() ? std::to_string(gid) : name;
}

}  // namespace ov
