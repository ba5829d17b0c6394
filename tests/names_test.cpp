// The user database: user and group names for the hints (the database's
// name, the number where it has none), and a user's groups.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "src_header/users.h"

namespace {

TEST(Names, AreTheDatabasesNamesOrTheNumber) {
    // Every system names its id 0; the process's own ids are looked up too.
    EXPECT_EQ(ov::UserName(0), "root");
    EXPECT_EQ(ov::GroupName(0), "root");
    const passwd* pMe = ::getpwuid(::geteuid());
    EXPECT_EQ(ov::UserName(::geteuid()), pMe != nullptr ? pMe->pw_name : std::to_string(::geteuid()));
    if (pMe != nullptr) {
        const gid_t primary = pMe->pw_gid;  // before another lookup reuses the entry
        const std::vector<gid_t> mine = ov::GroupsOfUser(::geteuid());
        ASSERT_FALSE(mine.empty());
        EXPECT_EQ(mine.front(), primary);
    }
    const group* pMine = ::getgrgid(::getegid());
    EXPECT_EQ(ov::GroupName(::getegid()), pMine != nullptr ? pMine->gr_name : std::to_string(::getegid()));

    // An id nobody has: its number.
    uid_t unnamed = 3999999999U;
    while (::getpwuid(unnamed) != nullptr || ::getgrgid(unnamed) != nullptr) --unnamed;
    EXPECT_EQ(ov::UserName(unnamed), std::to_string(unnamed));
    EXPECT_EQ(ov::GroupName(unnamed), std::to_string(unnamed));

    // A user's groups start with its primary group; one the database does
    // not know has none.
    ASSERT_FALSE(ov::GroupsOfUser(0).empty());
    EXPECT_EQ(ov::GroupsOfUser(0).front(), 0u);
    EXPECT_TRUE(ov::GroupsOfUser(unnamed).empty());
}

}  // namespace
