#include "tool/names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace ov {
namespace {

// The name lookup(id, ...) finds in its database (field pName of the
// record), with a buffer that grows while the entry does not fit; id in
// decimal where it finds none.
template <typename Id, typename Record>
std::string NameOf(int (*lookup)(Id, Record*, char*, std::size_t, Record**), Id id, char* Record::*pName,
                   int nSizeName) {
    const long nSuggested = ::sysconf(nSizeName);
    std::vector<char> buffer(nSuggested > 0 ? static_cast<std::size_t>(nSuggested) : 1024);
    // A database entry larger than a megabyte is no name to show.
    constexpr std::size_t kMost = std::size_t{1} << 20;
    for (;;) {
        Record record{};
        Record* pFound = nullptr;
        const int nError = lookup(id, &record, buffer.data(), buffer.size(), &pFound);
        if (nError == ERANGE && buffer.size() < kMost) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (nError == 0 && pFound != nullptr && pFound->*pName != nullptr && *(pFound->*pName) != '\0')
            return pFound->*pName;
        return std::to_string(id);
    }
}

}  // namespace

std::string UserName(uid_t uid) { return NameOf(::getpwuid_r, uid, &passwd::pw_name, _SC_GETPW_R_SIZE_MAX); }

std::string GroupName(gid_t gid) { return NameOf(::getgrgid_r, gid, &group::gr_name, _SC_GETGR_R_SIZE_MAX); }

}  // namespace ov
