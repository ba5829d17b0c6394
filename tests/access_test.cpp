// Whether a save that cannot keep a file's owner or group would open the
// file to someone new: the permission bits and the ACL, read as the kernel
// reads them.
#include "src_header/access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;
    std::uint32_t id;
};

// The bytes of "system.posix_acl_access" for entries.
std::string AclBytes(const std::vector<AclEntry>& entries) {
    std::string bytes(4, '\0');
    const std::uint32_t version = 2;
    std::memcpy(bytes.data(), &version, sizeof version);
    for (const AclEntry& entry : entries) {
        char raw[8];
        std::memcpy(raw, &entry.tag, 2);
        std::memcpy(raw + 2, &entry.perm, 2);
        std::memcpy(raw + 4, &entry.id, 4);
        bytes.append(raw, sizeof raw);
    }
    return bytes;
}

constexpr uid_t kRoot = 0;
constexpr gid_t kLp = 7;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string acl;
    std::vector<gid_t> writerGroups;  // the writer is nobody
    gid_t newGroup;                   // the group the new file ends up with
    bool bWidens;
};

TEST(WouldWidenAccess, ComparesWhoMayReadAndWriteBeforeAndAfter) {
    const std::string nobodyReads =
        AclBytes({{0x01, 6, 0}, {0x02, 4, kNobody}, {0x04, 4, 0}, {0x10, 4, 0}, {0x20, 0, 0}});
    const std::string nobodyWrites =
        AclBytes({{0x01, 6, 0}, {0x02, 6, kNobody}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 0, 0}});
    const std::string lpDenied = AclBytes({{0x01, 6, 0}, {0x04, 6, 0}, {0x08, 0, 100}, {0x10, 6, 0}, {0x20, 6, 0}});
    const Case cases[] = {
        // The driver's file, writable by all: whoever saves it, nobody gains.
        {"open to all", 0666, kRoot, kRoot, "", {kNogroup}, kNogroup, false},
        // root:lp 0640, nobody may only read it through the ACL: as nobody's
        // it would be writable by nobody, and group nogroup could read it.
        {"reader only", 0640, kRoot, kLp, nobodyReads, {kNogroup}, kNogroup, true},
        // The same with a group that is kept: nobody still gains writing.
        {"reader, group kept", 0640, kRoot, kLp, nobodyReads, {kNogroup, kLp}, kLp, true},
        // Nobody may write through the ACL, and keeps the group.
        {"writer, group kept", 0640, kRoot, kLp, nobodyWrites, {kNogroup, kLp}, kLp, false},
        // ... but group nogroup would gain reading.
        {"writer, new group", 0640, kRoot, kLp, nobodyWrites, {kNogroup}, kNogroup, true},
        // A member of the group that may write: the owner loses, nobody gains.
        {"group member", 0664, kRoot, kLp, "", {kNogroup, kLp}, kLp, false},
        // The old owner, now in the others' class, may not gain: 0466.
        {"owner had less", 0466, kRoot, kLp, "", {kNogroup, kLp}, kLp, true},
        // Group 100 is denied by a named entry: as the owning group's, its
        // members would read and write.
        {"named group denied", 0666, kRoot, kRoot, lpDenied, {kNogroup}, 100, true},
        // Unreadable ACL bytes count as widening.
        {"bytes that are no ACL", 0644, kRoot, kRoot, std::string("\x01\x00", 2), {kNogroup}, kNogroup, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat old {};
        old.st_mode = S_IFREG | c.mode;
        old.st_uid = c.owner;
        old.st_gid = c.group;
        const ov::Credentials nobody{kNobody, c.writerGroups};
        EXPECT_EQ(ov::WouldWidenAccess(old, c.acl, nobody, c.newGroup), c.bWidens);
    }
}

TEST(WouldWidenAccess, TheOwnerKeepingItsFileWidensNothing) {
    struct stat old {};
    old.st_mode = S_IFREG | 0600;
    old.st_uid = kNobody;
    old.st_gid = kNogroup;
    EXPECT_FALSE(ov::WouldWidenAccess(old, "", {kNobody, {kNogroup}}, kNogroup));
    // Its group changing to one the bits give nothing: still nothing gained.
    EXPECT_FALSE(ov::WouldWidenAccess(old, "", {kNobody, {kNogroup}}, kLp));
    old.st_mode = S_IFREG | 0640;
    EXPECT_TRUE(ov::WouldWidenAccess(old, "", {kNobody, {kNogroup}}, kLp));
}

TEST(WouldTakeFromOwner, ComparesWhatTheOldOwnerMayDoBeforeAndAfter) {
    constexpr uid_t kDaemon = 1;
    constexpr gid_t kDaemonGroup = 1;
    // 0644 with user nobody allowed to write through the ACL.
    const std::string nobodyWrites =
        AclBytes({{0x01, 6, 0}, {0x02, 6, kNobody}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 4, 0}});
    // The same, with an entry of its own for the owner.
    const std::string ownerNamed =
        AclBytes({{0x01, 6, 0}, {0x02, 6, kDaemon}, {0x02, 6, kNobody}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 4, 0}});
    struct OwnerCase {
        const char* name;
        mode_t mode;
        uid_t owner;
        std::string acl;
        std::vector<gid_t> ownerGroups;
        gid_t newGroup;  // the file's group afterwards; it was lp
        bool bTakes;
    };
    const OwnerCase cases[] = {
        // The owner is in no group of the file: it falls to the others' 0.
        {"owner outside the group", 0660, kDaemon, "", {kDaemonGroup}, kLp, true},
        // A member of the group the file keeps has the group's rw.
        {"owner in the group", 0660, kDaemon, "", {kDaemonGroup, kLp}, kLp, false},
        // Every user may read and write: nothing to lose.
        {"open to all", 0666, kDaemon, "", {kDaemonGroup}, kNogroup, false},
        // It loses writing, and keeps reading through the others' entry.
        {"writer named in the ACL", 0664, kDaemon, nobodyWrites, {kDaemonGroup}, kNogroup, true},
        {"the owner named too", 0664, kDaemon, ownerNamed, {kDaemonGroup}, kNogroup, false},
        // root reads and writes whatever the bits say.
        {"root's file", 0600, kRoot, "", {kRoot}, kNogroup, false},
        // A file its owner may not write: it can lose only reading, and
        // keeps it as one of the others.
        {"read-only for all", 0444, kDaemon, "", {kDaemonGroup}, kNogroup, false},
        {"bytes that are no ACL", 0666, kDaemon, std::string("\x01\x00", 2), {kDaemonGroup}, kNogroup, true},
    };
    for (const OwnerCase& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat old {};
        old.st_mode = S_IFREG | c.mode;
        old.st_uid = c.owner;
        old.st_gid = kLp;
        EXPECT_EQ(ov::WouldTakeFromOwner(old, c.acl, kNobody, c.newGroup, c.ownerGroups), c.bTakes);
        // The owner keeping its file takes nothing from it.
        EXPECT_FALSE(ov::WouldTakeFromOwner(old, c.acl, c.owner, c.newGroup, c.ownerGroups));
    }
}

TEST(AccessRefusalFor, TellsWideningFromTakingFromTheOwner) {
    // The owner: a user no database knows, so in no group at all.
    constexpr uid_t kNoSuchUser = 4000000000U;
    struct stat old {};
    old.st_mode = S_IFREG | 0660;
    old.st_uid = kNoSuchUser;
    old.st_gid = kLp;
    // nobody in lp keeps the group and gains nothing; the owner, one of
    // the others now, loses its rw.
    EXPECT_EQ(ov::AccessRefusalFor(old, "", {kNobody, {kNogroup, kLp}}, kLp), ov::AccessRefusal::kTakesFromOwner);
    // Widening is told first: nogroup would read and write what lp did.
    EXPECT_EQ(ov::AccessRefusalFor(old, "", {kNobody, {kNogroup}}, kNogroup), ov::AccessRefusal::kWidens);
    old.st_mode = S_IFREG | 0666;
    EXPECT_EQ(ov::AccessRefusalFor(old, "", {kNobody, {kNogroup}}, kNogroup), ov::AccessRefusal::kNone);
}

}  // namespace
