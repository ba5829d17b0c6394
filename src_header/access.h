// Who may read and write a file, by its permission bits, owner, group and
// access ACL, read as the kernel reads them: what a save compares before
// it gives the new file an owner and group, and what decides whether a
// save by some user would be refused at all.
#ifndef OVPRINTCONF_ACCESS_H
#define OVPRINTCONF_ACCESS_H

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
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

// The credentials a login of uid gets from the user database (its primary
// group first); none for a uid the database does not know, such as a
// deleted user's.
std::optional<Credentials> CredentialsOfUser(uid_t uid);

// The value of the "system.posix_acl_access" attribute of pszPath, or ""
// when it has none or it cannot be read.
std::string AccessAclOf(const char* pszPath);

// Reading and writing, as the bits of a mode's "other" digit: 04, 02.
constexpr unsigned kMayRead = 04;
constexpr unsigned kMayWrite = 02;

// One user, or one kind of user, whose reading and writing a save would
// change.
struct AccessChange {
    enum class Who : unsigned char {
        kOwner,    // the file's owner now (uid)
        kSaver,    // the user who saves (uid)
        kUser,     // a user the ACL names (uid)
        kMembers,  // the members of all of groups, and of no other group the file names
    };
    Who who = Who::kOwner;
    uid_t uid = 0;
    std::vector<gid_t> groups;
    unsigned before = 0;  // kMayRead | kMayWrite
    unsigned after = 0;

    bool operator==(const AccessChange&) const = default;
};

// Everyone whose reading or writing would change were the file old, with
// access ACL acl (AccessAclOf), to belong to newUid and newGid after a save
// by saver, with the same permission bits and ACL: the old owner (now
// matched like anyone else, by an entry naming it, the group entries of its
// groups or the others'), the saver (now matched as the owner if newUid is
// its), each user the ACL names, and the members of every combination of
// the old group, the new one and the groups the ACL names. ownerGroups are
// the old owner's groups; none where they are not known, and then it must
// keep its access whatever groups it is in. root reads and writes whatever
// the bits say, and loses and gains nothing. Bytes that are no ACL change
// everyone's access. Empty: the save keeps everyone's access.
std::vector<AccessChange> AccessChanges(const struct stat& old, std::string_view acl, const Credentials& saver,
                                        uid_t newUid, gid_t newGid,
                                        const std::optional<std::vector<gid_t>>& ownerGroups);
// The same, with the old owner's groups from the user database.
std::vector<AccessChange> AccessChanges(const struct stat& old, std::string_view acl, const Credentials& saver,
                                        uid_t newUid, gid_t newGid);

// Why a save would be refused, and for one refused by the access rule, the
// owner and group the new file would have had and who would have gained or
// lost what.
struct SaveRefusal {
    enum class Reason : unsigned char {
        kNone,
        kReadOnly,   // the directory is on a file system mounted read-only
        kDirectory,  // the saver may not make a file in the directory (write and search)
        kSticky,     // the directory is sticky, and the file is neither the saver's nor is the directory
        kAccess,     // the new file would change someone's reading or writing (changes)
    };
    Reason reason = Reason::kNone;
    uid_t newUid = 0;
    gid_t newGid = 0;
    std::vector<AccessChange> changes;

    explicit operator bool() const noexcept { return reason != Reason::kNone; }
};

// Whether a save of the file at pszPath (status st) by a process of
// saver's credentials would be refused, and why: the one rule that the
// save, the dry run and an edit's check before the editor opens share.
// The new file would be the saver's (root's keeps the old owner) with the
// old group where the saver may give it (root, a member of it, or a
// directory whose set-group-ID bit gives it), else the group the file is
// made with: the directory's where it has the set-group-ID bit, else the
// saver's. Not asked: whether the file can be read, and whether the path
// is a mount point.
SaveRefusal SaveAccessRefusal(const char* pszPath, const struct stat& st, const Credentials& saver = OwnCredentials());

}  // namespace ov

#endif  // OVPRINTCONF_ACCESS_H
