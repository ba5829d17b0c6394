// Whose reading and writing a save would change, from the permission bits
// and the ACL read as the kernel reads them, and the owner and group a
// save would give (the tests of every user's real access are in
// save_keeps_access_test.cpp).
#include "src_header/access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Who = ov::AccessChange::Who;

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

constexpr uid_t kUserA = 2001;
constexpr uid_t kUserB = 2002;
constexpr uid_t kUserC = 2003;
constexpr gid_t kStaff = 3001;
constexpr gid_t kPrint = 3002;

// A change, told briefly: who, the ids, and the access before and after.
struct Expected {
    Who who;
    unsigned id;  // the user, or the first group
    unsigned before;
    unsigned after;

    bool operator==(const Expected&) const = default;
};

struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    gid_t group;
    std::string acl;
    ov::Credentials saver;
    gid_t newGroup;  // the new file's; its owner is the saver
    std::optional<std::vector<gid_t>> ownerGroups;
    std::vector<Expected> changes;  // in the order found
};

TEST(AccessChanges, FindsEveryoneWhoseReadingOrWritingWouldChange) {
    // rw for the owner, the group and the others; group print only reads.
    const std::string printReads =
        AclBytes({{0x01, 6, 0}, {0x04, 6, 0}, {0x08, 4, kPrint}, {0x10, 6, 0}, {0x20, 6, 0}});
    // 0444 with userb named rw: the mask, rw, shows as the group digit.
    const std::string userbWrites =
        AclBytes({{0x01, 4, 0}, {0x02, 6, kUserB}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 4, 0}});
    const Case cases[] = {
        // The driver's file: everyone reads and writes, whoever owns it.
        {"open to all", 0666, 0, 0, "", {kUserC, {kUserC}}, kUserC, std::nullopt, {}},
        // staff could only read (its entry, not the others' rw, matched);
        // as the others they would write. userc's group falls from the
        // others' rw to the group's r. The owner, in staff, has the
        // others' rw.
        {"widening and narrowing",
         0646,
         kUserA,
         kStaff,
         "",
         {kUserC, {kUserC}},
         kUserC,
         std::vector<gid_t>{kUserA, kStaff},
         {{Who::kMembers, kStaff, 4, 6}, {Who::kMembers, kUserC, 6, 4}}},
        // root loses nothing, userb has rw as the owner; the members of
        // root's group, whose entry gave nothing, would have the others'
        // rw, and userb's group falls from the others' rw to nothing.
        {"the saver's group loses",
         0606,
         0,
         0,
         "",
         {kUserB, {kUserB}},
         kUserB,
         std::nullopt,
         {{Who::kMembers, 0, 0, 6}, {Who::kMembers, kUserB, 6, 0}}},
        // Its named entry gave userb rw; as the owner it has the owner's r.
        {"the saver named in the ACL",
         0464,
         kUserA,
         kStaff,
         userbWrites,
         {kUserB, {kUserB, kStaff}},
         kStaff,
         std::vector<gid_t>{kUserA},
         {{Who::kSaver, kUserB, 6, 4}}},
        // A member of the group the file keeps: nobody moves.
        {"group kept", 0664, 0, kStaff, "", {kUserB, {kUserB, kStaff}}, kStaff, std::nullopt, {}},
        // The group's entry and the others' give the same, but a member
        // of the old group and of print had the group's rw, and would have
        // print's r alone; a member of the new group and of print, the
        // other way round.
        {"a named group with less than the owning group",
         0666,
         0,
         kStaff,
         printReads,
         {kUserC, {kUserC}},
         kUserC,
         std::nullopt,
         {{Who::kMembers, kStaff, 6, 4}, {Who::kMembers, kUserC, 4, 6}}},
        // An owner the database does not know may be in the group the file
        // keeps or not: not knowing, it could lose writing.
        {"a deleted owner",
         0664,
         5555,
         kStaff,
         "",
         {kUserB, {kUserB, kStaff}},
         kStaff,
         std::nullopt,
         {{Who::kOwner, 5555, 6, 4}}},
        // The same owner known to be in staff keeps rw.
        {"a known owner in the group",
         0664,
         5555,
         kStaff,
         "",
         {kUserB, {kUserB, kStaff}},
         kStaff,
         std::vector<gid_t>{5555, kStaff},
         {}},
        {"bytes that are no ACL",
         0644,
         kUserA,
         kStaff,
         std::string("\x01\x00", 2),
         {kUserA, {kUserA}},
         kStaff,
         std::nullopt,
         {{Who::kOwner, kUserA, 6, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat old {};
        old.st_mode = S_IFREG | c.mode;
        old.st_uid = c.owner;
        old.st_gid = c.group;
        const std::vector<ov::AccessChange> changes =
            ov::AccessChanges(old, c.acl, c.saver, c.saver.uid, c.newGroup, c.ownerGroups);
        std::vector<Expected> found;
        for (const ov::AccessChange& change : changes) {
            const unsigned id = change.who == Who::kMembers ? change.groups.front() : change.uid;
            found.push_back({change.who, id, change.before, change.after});
        }
        EXPECT_EQ(found, c.changes);
    }
}

TEST(SaveAccessRefusal, GivesTheGroupOfASetGroupIdDirectory) {
    // A directory every user may write, of this user's group; a file in it
    // every user may read and write. The saver is a user in no group of it.
    const ovtest::ScopedTempDir scratch;
    const std::string dir = scratch / "shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    const std::string rc = dir + "/rc";
    ovtest::WriteFile(rc, "[x]\n");
    ASSERT_EQ(::chmod(rc.c_str(), 0666), 0);
    struct stat st {};
    ASSERT_EQ(::stat(rc.c_str(), &st), 0);
    const ov::Credentials stranger{4000000000U, {4000000001U}};
    for (const mode_t mode : {mode_t{0777}, mode_t{02777}}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(dir.c_str(), mode), 0);
        const ov::SaveRefusal refusal = ov::SaveAccessRefusal(rc.c_str(), st, stranger);
        EXPECT_FALSE(refusal);
        EXPECT_EQ(refusal.newUid, stranger.uid);
        EXPECT_EQ(refusal.newGid, mode == 02777 ? st.st_gid : 4000000001U);
    }
    // 0664: in the directory's group the file keeps its group, and the
    // saver would gain writing as its owner.
    ASSERT_EQ(::chmod(rc.c_str(), 0664), 0);
    ASSERT_EQ(::stat(rc.c_str(), &st), 0);
    const ov::SaveRefusal kept = ov::SaveAccessRefusal(rc.c_str(), st, stranger);
    EXPECT_EQ(kept.reason, ov::SaveRefusal::Reason::kAccess);
    EXPECT_EQ(kept.newGid, st.st_gid);
    const ov::AccessChange gain{.who = Who::kSaver, .uid = stranger.uid, .groups = {}, .before = 4, .after = 6};
    EXPECT_NE(std::find(kept.changes.begin(), kept.changes.end(), gain), kept.changes.end());
    // A directory the saver may not write is told first.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    EXPECT_EQ(ov::SaveAccessRefusal(rc.c_str(), st, stranger).reason, ov::SaveRefusal::Reason::kDirectory);
    // Sticky, with the access kept (0666): only the owners may replace it.
    ASSERT_EQ(::chmod(dir.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(rc.c_str(), 0666), 0);
    ASSERT_EQ(::stat(rc.c_str(), &st), 0);
    EXPECT_EQ(ov::SaveAccessRefusal(rc.c_str(), st, stranger).reason, ov::SaveRefusal::Reason::kSticky);
    EXPECT_FALSE(ov::SaveAccessRefusal(rc.c_str(), st, {st.st_uid, {st.st_gid}}));
}

}  // namespace
