// The user database: the names people know users and groups by, for the
// hints (one that says "user 1001" makes its reader look the number up),
// and a user's groups, for what a save may take from a file's owner.
#ifndef OVPRINTCONF_USERS_H
#define OVPRINTCONF_USERS_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace ov {

// The database's name for uid, or uid in decimal where it has none (or
// cannot be read). As the database holds it: show it through Safe.
std::string UserName(uid_t uid);
// The same for a group.
std::string GroupName(gid_t gid);

// The groups of the user uid: its primary group and the groups that list
// it; none for a uid the database does not know.
std::vector<gid_t> GroupsOfUser(uid_t uid);

}  // namespace ov

#endif  // OVPRINTCONF_USERS_H
