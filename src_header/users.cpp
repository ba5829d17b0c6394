#include "src_header/users.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <optional>
#include <string_view>

#include "src_header/fdutil.h"
#include "src_header/lines.h"

namespace ov {
namespace {

// A user's entry: its name and primary group.
struct User {
    std::string name;
    gid_t gid = 0;
};

#ifdef OVPRINTCONF_NAMES_FROM_FILES
// A fully static program cannot load the C library's name services (they
// come as shared libraries that must match the one it was built with), so
// it reads the local databases itself. A user or group only a network
// service knows is shown by number, and has no groups here: the owner's
// check then errs towards refusing.

// The fields of a line of /etc/passwd or /etc/group, split at sep.
std::vector<std::string_view> FieldsOf(std::string_view line, char sep) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t end = line.find(sep, at);
        fields.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return fields;
        at = end + 1;
    }
}

// The number text is, whole; none for anything else.
std::optional<unsigned long> IdOf(std::string_view text) {
    unsigned long n = 0;
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) return std::nullopt;
    return n;
}

// Calls f with the fields of each line "name:password:id:..." of the
// database at pszPath that has a name and an id, until f returns true.
// Lines longer than one piece of the walk (a group of many members) are
// put together whole.
template <typename F>
void ForEachEntry(const char* pszPath, F f) {
    const UniqueFd fd(::open(pszPath, O_RDONLY | O_CLOEXEC));
    if (!fd) return;
    LineWalk walk(fd.Get());
    std::string line;
    std::string_view piece;
    bool bEndsLine = true;
    for (bool bNewLine = true; walk.Next(LineWalk::kMostPiece, &piece, &bEndsLine); bNewLine = bEndsLine) {
        if (bNewLine) line.clear();
        line += piece;
        if (!bEndsLine) continue;
        const std::vector<std::string_view> fields = FieldsOf(line, ':');
        if (fields.size() < 3 || fields[0].empty()) continue;
        const std::optional<unsigned long> id = IdOf(fields[2]);
        if (id && f(fields, *id)) return;
    }
}

std::optional<User> FindUser(uid_t uid) {
    std::optional<User> found;
    ForEachEntry("/etc/passwd", [&](const std::vector<std::string_view>& fields, unsigned long nId) {
        if (nId != uid || fields.size() < 4) return false;
        const std::optional<unsigned long> gid = IdOf(fields[3]);
        if (gid) found = User{std::string(fields[0]), static_cast<gid_t>(*gid)};
        return gid.has_value();
    });
    return found;
}

std::optional<std::string> FindGroupName(gid_t gid) {
    std::optional<std::string> found;
    ForEachEntry("/etc/group", [&](const std::vector<std::string_view>& fields, unsigned long nId) {
        if (nId == gid) found = std::string(fields[0]);
        return found.has_value();
    });
    return found;
}

std::vector<gid_t> GroupsListing(const User& user) {
    std::vector<gid_t> groups{user.gid};
    ForEachEntry("/etc/group", [&](const std::vector<std::string_view>& fields, unsigned long nId) {
        if (fields.size() < 4) return false;
        const std::vector<std::string_view> members = FieldsOf(fields[3], ',');
        if (std::find(members.begin(), members.end(), user.name) != members.end())
            groups.push_back(static_cast<gid_t>(nId));
        return false;
    });
    return groups;
}
#else
// The entry lookup(id, ...) finds in its database, made by take from the
// record, with a buffer that grows while the entry does not fit; none
// where it finds none.
template <typename Id, typename Record, typename Take>
auto Find(int (*lookup)(Id, Record*, char*, std::size_t, Record**), Id id, int nSizeName, Take take)
    -> std::optional<decltype(take(std::declval<const Record&>()))> {
    const long nSuggested = ::sysconf(nSizeName);
    std::vector<char> buffer(nSuggested > 0 ? static_cast<std::size_t>(nSuggested) : 1024);
    // A database entry larger than a megabyte is no user's.
    constexpr std::size_t kMost = std::size_t{1} << 20;
    for (;;) {
        Record record{};
        Record* pFound = nullptr;
        const int nError = lookup(id, &record, buffer.data(), buffer.size(), &pFound);
        if (nError == ERANGE && buffer.size() < kMost) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (nError != 0 || pFound == nullptr) return std::nullopt;
        return take(*pFound);
    }
}

std::optional<User> FindUser(uid_t uid) {
    return Find(::getpwuid_r, uid, _SC_GETPW_R_SIZE_MAX, [](const passwd& entry) {
        return User{entry.pw_name != nullptr ? entry.pw_name : "", entry.pw_gid};
    });
}

std::optional<std::string> FindGroupName(gid_t gid) {
    return Find(::getgrgid_r, gid, _SC_GETGR_R_SIZE_MAX,
                [](const group& entry) { return std::string(entry.gr_name != nullptr ? entry.gr_name : ""); });
}

std::vector<gid_t> GroupsListing(const User& user) {
    // Sized by the count a first call too small reports; it may grow in
    // between.
    std::vector<gid_t> groups(16);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int n = static_cast<int>(groups.size());
        if (::getgrouplist(user.name.c_str(), user.gid, groups.data(), &n) >= 0) {
            groups.resize(static_cast<std::size_t>(n));
            return groups;
        }
        groups.resize(std::max(static_cast<std::size_t>(n), groups.size() * 2));
    }
    return {user.gid};
}
#endif

}  // namespace

std::string UserName(uid_t uid) {
    const std::optional<User> user = FindUser(uid);
    return user && !user->name.empty() ? user->name : std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    const std::optional<std::string> name = FindGroupName(gid);
    return name && !name->empty() ? *name : std::to_string(gid);
}

std::vector<gid_t> GroupsOfUser(uid_t uid) {
    const std::optional<User> user = FindUser(uid);
    return user ? GroupsListing(*user) : std::vector<gid_t>{};
}

}  // namespace ov
