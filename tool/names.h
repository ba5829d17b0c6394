// The names people know users and groups by, for the hints: a hint that
// says "user 1001" makes its reader look the number up.
#ifndef OVPRINTCONF_TOOL_NAMES_H
#define OVPRINTCONF_TOOL_NAMES_H

#include <sys/types.h>

#include <string>

namespace ov {

// The user database's name for uid, or uid in decimal where it has none
// (or cannot be read). As the database holds it: show it through Safe.
std::string UserName(uid_t uid);
// The same for a group.
std::string GroupName(gid_t gid);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_NAMES_H
