#include "tool/names.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ov {
namespace {

#ifdef OVPRINTCONF_NAMES_FROM_FILES
// A fully static program cannot load the C library's name services (they
// come as shared libraries that must match the one it was built with), so
// it reads the local databases itself: "name:password:id:..." per line.
// A user only a network service knows is shown by number.
std::string NameOf(const char* pszDatabase, unsigned long nId) {
    std::ifstream in(pszDatabase);
    for (std::string line; std::getline(in, line);) {
        const std::string_view text = line;
        const std::size_t nFirst = text.find(':');
        const std::size_t nSecond = nFirst == std::string_view::npos ? nFirst : text.find(':', nFirst + 1);
        if (nSecond == std::string_view::npos || nFirst == 0) continue;
        const std::string_view id = text.substr(nSecond + 1, text.find(':', nSecond + 1) - nSecond - 1);
        unsigned long n = 0;
        const auto parsed = std::from_chars(id.data(), id.data() + id.size(), n);
        if (parsed.ec == std::errc() && parsed.ptr == id.data() + id.size() && !id.empty() && n == nId)
            return std::string(text.substr(0, nFirst));
    }
    return std::to_string(nId);
}
#else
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
#endif

}  // namespace

#ifdef OVPRINTCONF_NAMES_FROM_FILES
std::string UserName(uid_t uid) { return NameOf("/etc/passwd", uid); }

std::string GroupName(gid_t gid) { return NameOf("/etc/group", gid); }
#else
std::string UserName(uid_t uid) { return NameOf(::getpwuid_r, uid, &passwd::pw_name, _SC_GETPW_R_SIZE_MAX); }

std::string GroupName(gid_t gid) { return NameOf(::getgrgid_r, gid, &group::gr_name, _SC_GETGR_R_SIZE_MAX); }
#endif

}  // namespace ov
