// Who may read and write a file, by its permission bits, owner, group and
// access ACL: what a save compares before it gives a file a new owner or
// group.
#ifndef OVPRINTCONF_ACCESS_H
#define OVPRINTCONF_ACCESS_H

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace ov {

// A process's effective user and its groups (the effective one first).
struct Credentials {
    uid_t uid = 0;
    std::vector<gid_t> groups;
};

// The calling process's credentials.
Credentials OwnCredentials();

// Whether the file old describes, with access ACL acl (the value of its
// "system.posix_acl_access" attribute; empty for none), would let a user
// or group read or write it who cannot now, were it to belong to newUid
// and newGid with the same permission bits and ACL, newUid being the
// process me describes. A writer that cannot keep the old owner (it is not
// root) becomes the owner; members of the new group take the group's
// entry. An ACL that cannot be read as one counts as widening.
bool WouldWidenAccess(const struct stat& old, std::string_view acl, const Credentials& me, gid_t newGid);

// The value of the "system.posix_acl_access" attribute of pszPath, or ""
// when it has none or it cannot be read.
std::string AccessAclOf(const char* pszPath);

// Whether the owner of the file old describes, with access ACL acl, would
// lose reading or writing that it has, were the file to belong to newUid
// and newGid with the same permission bits and ACL; ownerGroups are the
// owner's groups (GroupsOfUser, users.h). The old owner then takes the
// entry that matches it like anyone else's: a named entry, the group
// entries of its groups, or the others'. root, who reads and writes whatever the bits
// say, loses nothing. An ACL that cannot be read as one counts as a loss.
bool WouldTakeFromOwner(const struct stat& old, std::string_view acl, uid_t newUid, gid_t newGid,
                        const std::vector<gid_t>& ownerGroups);

// Why a file may not pass to a new owner and group.
enum class AccessRefusal {
    kNone,
    kWidens,          // someone could read or write it who cannot now
    kTakesFromOwner,  // its owner would lose reading or writing it has
};

// The refusal, if any, for giving the file old (ACL acl) to newOwner (the
// writer, with its groups) and newGid. Nothing else can lose: the ACL's
// named entries and its mask stay as they are, and a group that changes
// has no more than the others' entries and the named groups' give, or
// the new group would gain (kWidens).
AccessRefusal AccessRefusalFor(const struct stat& old, std::string_view acl, const Credentials& newOwner, gid_t newGid);

// The refusal, if any, for a save of the file at pszPath (status st) by a
// process of saver's credentials: the owner it cannot give back (it is not
// root), the old group where it is a member, else its own.
AccessRefusal SaveAccessRefusal(const char* pszPath, const struct stat& st,
                                const Credentials& saver = OwnCredentials());

// Whether the owner of the file at pszPath (status st), with the groups
// the user database gives it, may save it: it may not where it could not
// keep the group without opening the file to someone new.
bool OwnerMaySave(const char* pszPath, const struct stat& st);

}  // namespace ov

#endif  // OVPRINTCONF_ACCESS_H
