#include "src_header/access.h"

#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "src_header/fdutil.h"
#include "src_header/users.h"

namespace ov {
namespace {

// The access ACL as the kernel keeps it in its extended attribute: a
// version, then entries of tag, permission and id (linux/posix_acl_xattr.h).
constexpr std::uint32_t kAclVersion = 2;
enum Tag : std::uint16_t {
    kUserObj = 0x01,
    kUser = 0x02,
    kGroupObj = 0x04,
    kGroup = 0x08,
    kMask = 0x10,
    kOther = 0x20,
};
struct Entry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

struct Acl {
    std::vector<Entry> entries;
    unsigned mask = 07;  // 07 when there is no mask entry
};

// The ACL of acl's bytes, or the one the permission bits make when there
// is none; false for bytes that are no ACL.
bool ParseAcl(std::string_view acl, mode_t mode, Acl* pAcl) {
    if (acl.empty()) {
        pAcl->entries = {{kUserObj, static_cast<std::uint16_t>((mode >> 6) & 07), 0},
                         {kGroupObj, static_cast<std::uint16_t>((mode >> 3) & 07), 0},
                         {kOther, static_cast<std::uint16_t>(mode & 07), 0}};
        return true;
    }
    std::uint32_t version = 0;
    if (acl.size() < sizeof version || (acl.size() - sizeof version) % sizeof(Entry) != 0) return false;
    std::memcpy(&version, acl.data(), sizeof version);
    if (version != kAclVersion) return false;
    for (std::size_t at = sizeof version; at < acl.size(); at += sizeof(Entry)) {
        Entry entry{};
        std::memcpy(&entry, acl.data() + at, sizeof entry);
        if (entry.tag == kMask) pAcl->mask = entry.perm & 07U;
        pAcl->entries.push_back(entry);
    }
    return true;
}

// An entry's permissions as they take effect: the mask limits every entry
// of the group class.
unsigned Effective(const Acl& acl, const Entry& entry) {
    const bool bGroupClass = entry.tag == kUser || entry.tag == kGroupObj || entry.tag == kGroup;
    return bGroupClass ? entry.perm & acl.mask : entry.perm & 07U;
}

unsigned PermOf(const Acl& acl, Tag tag) {
    const auto found =
        std::find_if(acl.entries.begin(), acl.entries.end(), [&](const Entry& entry) { return entry.tag == tag; });
    return found != acl.entries.end() ? Effective(acl, *found) : 0;
}

bool IsIn(const std::vector<gid_t>& groups, gid_t gid) {
    return std::find(groups.begin(), groups.end(), gid) != groups.end();
}

// Someone asking for access: a user, or (no uid) any user the file's
// entries do not name, in groups.
struct Asker {
    std::optional<uid_t> uid;
    const std::vector<gid_t>& groups;
};

// Whether the file owned by owner and group, with acl, grants asker all
// of want, by the ACL check of acl(5): the owner entry, a named user
// entry, any one group entry that matches, or the others. root is not
// asked: it may do anything.
bool Grants(uid_t owner, gid_t group, const Acl& acl, const Asker& asker, unsigned want) {
    if (asker.uid == owner) return (PermOf(acl, kUserObj) & want) == want;
    const auto named = std::find_if(acl.entries.begin(), acl.entries.end(),
                                    [&](const Entry& entry) { return entry.tag == kUser && asker.uid == entry.id; });
    if (named != acl.entries.end()) return (Effective(acl, *named) & want) == want;
    bool bMatched = false;
    for (const Entry& entry : acl.entries) {
        const bool bMatches = (entry.tag == kGroupObj && IsIn(asker.groups, group)) ||
                              (entry.tag == kGroup && IsIn(asker.groups, static_cast<gid_t>(entry.id)));
        if (!bMatches) continue;
        if ((Effective(acl, entry) & want) == want) return true;
        bMatched = true;
    }
    return !bMatched && (PermOf(acl, kOther) & want) == want;
}

// Reading and writing, each asked on its own as an open for it does.
unsigned ReadWrite(uid_t owner, gid_t group, const Acl& acl, const Asker& asker) {
    return (Grants(owner, group, acl, asker, kMayRead) ? kMayRead : 0U) |
           (Grants(owner, group, acl, asker, kMayWrite) ? kMayWrite : 0U);
}

// The groups whose combinations decide what a user the ACL does not name
// may do: the old and the new group, and of the groups the ACL names one
// for each permission they give (those that give the same are alike).
std::vector<gid_t> DecidingGroups(const Acl& acl, gid_t oldGid, gid_t newGid) {
    std::vector<gid_t> groups{oldGid};
    if (newGid != oldGid) groups.push_back(newGid);
    std::vector<unsigned> perms;
    for (const Entry& entry : acl.entries) {
        const auto gid = static_cast<gid_t>(entry.id);
        if (entry.tag != kGroup || IsIn(groups, gid)) continue;
        const unsigned perm = Effective(acl, entry) & (kMayRead | kMayWrite);
        if (std::find(perms.begin(), perms.end(), perm) != perms.end()) continue;
        perms.push_back(perm);
        groups.push_back(gid);
    }
    return groups;
}

// Each combination of groups, the smaller first: every subset of groups
// (at most 2 + 4 of them, so 64).
std::vector<std::vector<gid_t>> Combinations(const std::vector<gid_t>& groups) {
    std::vector<unsigned> sets;
    for (unsigned set = 0; set < (1U << groups.size()); ++set) sets.push_back(set);
    std::stable_sort(sets.begin(), sets.end(),
                     [](unsigned a, unsigned b) { return std::popcount(a) < std::popcount(b); });
    std::vector<std::vector<gid_t>> combinations;
    for (const unsigned set : sets) {
        std::vector<gid_t> combination;
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if ((set & (1U << i)) != 0) combination.push_back(groups[i]);
        }
        combinations.push_back(std::move(combination));
    }
    return combinations;
}

// Whether the directory dir (ACL dirAcl) lets saver make and rename files
// in it: writing and searching.
bool MayWriteDirectory(const struct stat& dir, std::string_view dirAcl, const Credentials& saver) {
    if (saver.uid == 0) return true;
    Acl acl;
    if (!ParseAcl(dirAcl, dir.st_mode, &acl)) return false;
    return Grants(dir.st_uid, dir.st_gid, acl, {saver.uid, saver.groups}, 03);
}

}  // namespace

Credentials OwnCredentials() {
    Credentials me;
    me.uid = ::geteuid();
    me.groups.push_back(::getegid());
    const int n = ::getgroups(0, nullptr);
    if (n > 0) {
        std::vector<gid_t> more(static_cast<std::size_t>(n));
        const int got = ::getgroups(n, more.data());
        if (got > 0) me.groups.insert(me.groups.end(), more.begin(), more.begin() + got);
    }
    return me;
}

std::optional<Credentials> CredentialsOfUser(uid_t uid) {
    std::vector<gid_t> groups = GroupsOfUser(uid);
    if (groups.empty()) return std::nullopt;
    return Credentials{uid, std::move(groups)};
}

std::string AccessAclOf(const char* pszPath) {
    static constexpr const char* kAccessAcl = "system.posix_acl_access";
    std::string acl;
    // Sized by a first call; it may grow in between.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t nSize = ::getxattr(pszPath, kAccessAcl, nullptr, 0);
        if (nSize <= 0) return {};
        acl.resize(static_cast<std::size_t>(nSize));
        const ssize_t n = ::getxattr(pszPath, kAccessAcl, acl.data(), acl.size());
        if (n >= 0) {
            acl.resize(static_cast<std::size_t>(n));
            return acl;
        }
        if (errno != ERANGE) return {};
    }
    return {};
}

std::vector<AccessChange> AccessChanges(const struct stat& old, std::string_view aclBytes, const Credentials& saver,
                                        uid_t newUid, gid_t newGid,
                                        const std::optional<std::vector<gid_t>>& ownerGroups) {
    using Who = AccessChange::Who;
    Acl acl;
    if (!ParseAcl(aclBytes, old.st_mode, &acl)) {
        return {{.who = Who::kOwner, .uid = old.st_uid, .groups = {}, .before = kMayRead | kMayWrite, .after = 0}};
    }
    std::vector<AccessChange> changes;
    // Adds the change, if any, to what asker may do; true when there was one.
    const auto compare = [&](const Asker& asker, Who who) {
        if (asker.uid == 0U) return false;
        const unsigned before = ReadWrite(old.st_uid, old.st_gid, acl, asker);
        const unsigned after = ReadWrite(newUid, newGid, acl, asker);
        if (before == after) return false;
        AccessChange change{.who = who, .uid = asker.uid.value_or(0), .groups = {}, .before = before, .after = after};
        if (!asker.uid) change.groups = asker.groups;
        changes.push_back(std::move(change));
        return true;
    };
    const std::vector<std::vector<gid_t>> combinations = Combinations(DecidingGroups(acl, old.st_gid, newGid));
    if (newUid != old.st_uid) {
        if (ownerGroups) {
            compare({old.st_uid, *ownerGroups}, Who::kOwner);
        } else {
            // Groups unknown: it keeps its access in none of them, or the save
            // could take from it what a login of it would have.
            for (const std::vector<gid_t>& groups : combinations) {
                if (compare({old.st_uid, groups}, Who::kOwner)) break;
            }
        }
    }
    if (saver.uid != old.st_uid) compare({saver.uid, saver.groups}, Who::kSaver);
    const std::vector<gid_t> none;
    for (const Entry& entry : acl.entries) {
        const uid_t uid = entry.id;
        if (entry.tag == kUser && uid != old.st_uid && uid != saver.uid) compare({uid, none}, Who::kUser);
    }
    // Everyone else, by the groups they are in. The group changing is what
    // moves them, so with the group kept they have what they had.
    if (newGid != old.st_gid) {
        for (const std::vector<gid_t>& groups : combinations) compare({std::nullopt, groups}, Who::kMembers);
    }
    return changes;
}

std::vector<AccessChange> AccessChanges(const struct stat& old, std::string_view acl, const Credentials& saver,
                                        uid_t newUid, gid_t newGid) {
    std::optional<std::vector<gid_t>> ownerGroups;
    // The owner's groups are looked up only where it loses its entry.
    if (newUid != old.st_uid && old.st_uid != 0) {
        if (std::optional<Credentials> owner = CredentialsOfUser(old.st_uid)) ownerGroups = std::move(owner->groups);
    }
    return AccessChanges(old, acl, saver, newUid, newGid, ownerGroups);
}

SaveRefusal SaveAccessRefusal(const char* pszPath, const struct stat& st, const Credentials& saver) {
    using Reason = SaveRefusal::Reason;
    SaveRefusal refusal;
    const std::string dirPath = DirectoryOf(pszPath);
    struct statvfs fs {};
    if (::statvfs(dirPath.c_str(), &fs) == 0 && (fs.f_flag & ST_RDONLY) != 0) {
        refusal.reason = Reason::kReadOnly;
        return refusal;
    }
    struct stat dir {};
    if (::stat(dirPath.c_str(), &dir) != 0 || !MayWriteDirectory(dir, AccessAclOf(dirPath.c_str()), saver)) {
        refusal.reason = Reason::kDirectory;
        return refusal;
    }
    // In the order the save meets them: the new file's owner and group
    // before the rename. root gives it the old owner and group.
    refusal.newUid = st.st_uid;
    refusal.newGid = st.st_gid;
    if (saver.uid != 0) {
        const gid_t made = (dir.st_mode & S_ISGID) != 0 || saver.groups.empty() ? dir.st_gid : saver.groups.front();
        refusal.newUid = saver.uid;
        refusal.newGid = (made == st.st_gid || IsIn(saver.groups, st.st_gid)) ? st.st_gid : made;
        refusal.changes = AccessChanges(st, AccessAclOf(pszPath), saver, refusal.newUid, refusal.newGid);
        if (!refusal.changes.empty()) {
            refusal.reason = Reason::kAccess;
            return refusal;
        }
    }
    // Only the file's owner, the directory's owner and root may replace a
    // file in a sticky directory.
    if ((dir.st_mode & S_ISVTX) != 0 && saver.uid != 0 && saver.uid != st.st_uid && saver.uid != dir.st_uid) {
        refusal.reason = Reason::kSticky;
    }
    return refusal;
}

}  // namespace ov
