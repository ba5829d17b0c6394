#include "src_header/access.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

// Only reading and writing count: execution of a settings file means
// nothing.
constexpr unsigned kReadWrite = 06;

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
    return (bGroupClass ? entry.perm & acl.mask : entry.perm) & kReadWrite;
}

unsigned PermOf(const Acl& acl, Tag tag) {
    const auto found =
        std::find_if(acl.entries.begin(), acl.entries.end(), [&](const Entry& entry) { return entry.tag == tag; });
    return found != acl.entries.end() ? Effective(acl, *found) : 0;
}

bool InGroups(const Credentials& me, gid_t gid) {
    return std::find(me.groups.begin(), me.groups.end(), gid) != me.groups.end();
}

// What me may do with the file now, by the ACL check of acl(5): the owner
// entry, a named user entry, the group entries that match (any of them),
// or the others.
unsigned AccessNow(const struct stat& st, const Acl& acl, const Credentials& me) {
    if (me.uid == st.st_uid) return PermOf(acl, kUserObj);
    const auto named = std::find_if(acl.entries.begin(), acl.entries.end(),
                                    [&](const Entry& entry) { return entry.tag == kUser && entry.id == me.uid; });
    if (named != acl.entries.end()) return Effective(acl, *named);
    bool bMatched = false;
    unsigned perm = 0;
    for (const Entry& entry : acl.entries) {
        const bool bMatches = (entry.tag == kGroupObj && InGroups(me, st.st_gid)) ||
                              (entry.tag == kGroup && InGroups(me, static_cast<gid_t>(entry.id)));
        if (!bMatches) continue;
        bMatched = true;
        perm |= Effective(acl, entry);
    }
    return bMatched ? perm : PermOf(acl, kOther);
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

bool WouldWidenAccess(const struct stat& old, std::string_view aclBytes, const Credentials& me, gid_t newGid) {
    Acl acl;
    if (!ParseAcl(aclBytes, old.st_mode, &acl)) return true;
    const unsigned owner = PermOf(acl, kUserObj);
    if (me.uid != old.st_uid) {
        // The writer takes the owner's entry: only what it may do now.
        if ((owner & ~AccessNow(old, acl, me)) != 0) return true;
        // The old owner falls to the entries that may match it: none may
        // give it more.
        for (const Entry& entry : acl.entries) {
            const bool bMayMatch = entry.tag == kGroupObj || entry.tag == kGroup || entry.tag == kOther ||
                                   (entry.tag == kUser && entry.id == old.st_uid);
            if (bMayMatch && (Effective(acl, entry) & ~owner) != 0) return true;
        }
    }
    if (newGid != old.st_gid) {
        // Every member of the new group takes the group's entry, on top of
        // the entries they matched before or, matching none, the others'.
        const unsigned group = PermOf(acl, kGroupObj);
        if (std::any_of(acl.entries.begin(), acl.entries.end(), [&](const Entry& entry) {
                return (entry.tag == kOther || entry.tag == kGroup) && (group & ~Effective(acl, entry)) != 0;
            })) {
            return true;
        }
    }
    return false;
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

bool WouldTakeFromOwner(const struct stat& old, std::string_view aclBytes, uid_t newUid, gid_t newGid,
                        const std::vector<gid_t>& ownerGroups) {
    if (old.st_uid == 0 || newUid == old.st_uid) return false;
    Acl acl;
    if (!ParseAcl(aclBytes, old.st_mode, &acl)) return true;
    struct stat after = old;
    after.st_uid = newUid;
    after.st_gid = newGid;
    return (PermOf(acl, kUserObj) & ~AccessNow(after, acl, {old.st_uid, ownerGroups})) != 0;
}

AccessRefusal AccessRefusalFor(const struct stat& old, std::string_view acl, const Credentials& newOwner,
                               gid_t newGid) {
    if (WouldWidenAccess(old, acl, newOwner, newGid)) return AccessRefusal::kWidens;
    // The owner's groups are looked up only where it loses its entry.
    if (newOwner.uid != old.st_uid && old.st_uid != 0 &&
        WouldTakeFromOwner(old, acl, newOwner.uid, newGid, GroupsOfUser(old.st_uid))) {
        return AccessRefusal::kTakesFromOwner;
    }
    return AccessRefusal::kNone;
}

AccessRefusal SaveAccessRefusal(const char* pszPath, const struct stat& st, const Credentials& saver) {
    if (saver.uid == 0) return AccessRefusal::kNone;  // root gives the new file the old owner and group
    const gid_t newGid = InGroups(saver, st.st_gid) ? st.st_gid : saver.groups.front();
    if (saver.uid == st.st_uid && newGid == st.st_gid) return AccessRefusal::kNone;
    return AccessRefusalFor(st, AccessAclOf(pszPath), saver, newGid);
}

bool OwnerMaySave(const char* pszPath, const struct stat& st) {
    const Credentials owner{st.st_uid, GroupsOfUser(st.st_uid)};
    return !owner.groups.empty() && SaveAccessRefusal(pszPath, st, owner) == AccessRefusal::kNone;
}

}  // namespace ov
