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

// Whether a save of the file at pszPath (status st) by this process would
// be refused for opening it to someone new: the owner it cannot give back
// (it is not root), the old group where it is a member, else its own.
bool SaveWouldWidenAccess(const char* pszPath, const struct stat& st);

}  // namespace ov

#endif  // OVPRINTCONF_ACCESS_H
