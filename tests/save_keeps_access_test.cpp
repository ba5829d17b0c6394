// A save changes nobody's reading and writing of the settings file, and a
// dry run tells what the real save then does: over owners (a deleted one
// too), groups the saver is in and is not in, permission bits, ACLs,
// directory kinds and savers, each user's access tried by opening the file
// as that user before and after. Its users and groups exist only in a
// mount namespace of its own, where scratch copies of /etc/passwd and
// /etc/group stand over the real ones.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::WriteFile;

constexpr gid_t kStaff = 3001;
constexpr gid_t kPrint = 3002;
constexpr uid_t kDeleted = 5555;  // no entry in the user database

struct User {
    const char* name;
    uid_t uid;
    std::vector<gid_t> groups;  // the primary one first
};

// Two members of staff, a user in none of the shared groups, a member of
// userc's own group and of print, one of staff and print, and a user who
// was deleted but may still own files (and run processes).
const std::vector<User>& Users() {
    static const std::vector<User> users = {
        {"usera", 2001, {2001, kStaff}},       {"userb", 2002, {2002, kStaff}},         {"userc", 2003, {2003}},
        {"userd", 2004, {2004, 2003, kPrint}}, {"usere", 2005, {2005, kStaff, kPrint}}, {"", kDeleted, {kDeleted}},
    };
    return users;
}
const User& UserOf(uid_t uid) {
    for (const User& user : Users()) {
        if (user.uid == uid) return user;
    }
    static const User root{"root", 0, {0}};
    return root;
}

constexpr const char* kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "usera:x:2001:2001::/:/bin/sh\nuserb:x:2002:2002::/:/bin/sh\nuserc:x:2003:2003::/:/bin/sh\n"
    "userd:x:2004:2004::/:/bin/sh\nusere:x:2005:2005::/:/bin/sh\n";
constexpr const char* kGroup =
    "root:x:0:\nusera:x:2001:\nuserb:x:2002:\nuserc:x:2003:userd\nuserd:x:2004:\nusere:x:2005:\n"
    "staff:x:3001:usera,userb,usere\nprint:x:3002:userd,usere\n";

// Runs fn as user for the file system alone (the file system user and
// group and the supplementary groups), then becomes root again: the
// kernel's own checks, as an open by that user meets them.
template <typename F>
auto AsUser(const User& user, F fn) {
    const std::vector<gid_t>& groups = user.groups;
    if (::setgroups(groups.size(), groups.data()) != 0) _exit(98);
    ::setfsgid(groups.front());
    ::setfsuid(user.uid);
    const auto result = fn();
    ::setfsuid(0);
    ::setfsgid(0);
    if (::setgroups(0, nullptr) != 0) _exit(98);
    return result;
}

bool Opens(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// What each user may do with path: "r", "w" or both, tried.
std::string AccessOfEveryone(const std::string& path) {
    std::string all;
    for (const User& user : Users()) {
        all += AsUser(
            user, [&] { return std::string(Opens(path, O_RDONLY) ? "r" : "-") + (Opens(path, O_WRONLY) ? "w" : "-"); });
        all += ' ';
    }
    return all;
}

// Whether user may make a file in dir.
bool MayCreateIn(const User& user, const std::string& dir) {
    const std::string probe = dir + "/probe";
    const bool bMade = user.uid == 0 || AsUser(user, [&] { return Opens(probe, O_WRONLY | O_CREAT | O_EXCL); });
    ::unlink(probe.c_str());
    return bMade;
}

// An ACL for setfacl -m, with its name.
struct AclCase {
    const char* name;
    const char* entries;  // null for none
};
const AclCase kAcls[] = {
    {"no ACL", nullptr},
    {"userb named rw", "u:2002:rw"},
    {"userc named r", "u:2003:r"},
    {"print named rw", "g:3002:rw"},
    {"mask r over userb rw and print r", "u:2002:rw,g:3002:r,m::r"},
};
const mode_t kModes[] = {0666, 0646, 0606, 0660, 0640, 0644, 0444};
const mode_t kDirectories[] = {0777, 0775, 01777, 02775, 02777};
const uid_t kOwners[] = {2001, 2003, 0, kDeleted};
const gid_t kGroups[] = {kStaff, 2003};
enum class Saver { kOwner, kMember, kOther, kRoot };
const char* const kSaverNames[] = {"owner", "group member", "other", "root"};

// The saver of the role for a file of owner and group; the nth choice
// where several fit, so that each takes turns.
const User& SaverFor(Saver role, uid_t owner, gid_t group, unsigned n) {
    if (role == Saver::kOwner) return UserOf(owner);
    if (role == Saver::kRoot) return UserOf(0);
    std::vector<const User*> fit;
    for (const User& user : Users()) {
        const bool bMember = std::find(user.groups.begin(), user.groups.end(), group) != user.groups.end();
        if (user.uid != owner && user.uid != kDeleted && bMember == (role == Saver::kMember)) fit.push_back(&user);
    }
    return *fit[n % fit.size()];
}

struct Tally {
    int trials = 0;
    int saved = 0;
    int refused = 0;
    int accessChanged = 0;    // saved, and someone's access differs
    int dryRunWrong = 0;      // the dry run's verdict is not the real run's
    int openFileRefused = 0;  // the driver's 0666 refused to a user who may write its directory
    int refusalWrong = 0;     // refused with another status, or the file or directory changed
    int namedWrong = 0;       // the hint names someone who is no user, or whose own save fails or moves anyone
    int named = 0;            // users the hints sent the change to, whose save then did as promised
    std::vector<std::string> failures;
};

void Note(Tally& tally, const std::string& what) {
    if (tally.failures.size() < 12) tally.failures.push_back(what);
}

// The file of a trial before its save: its owner and group, and its bits
// and ACL as setfacl made them (the group digit shows the mask).
struct Trial {
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string acl;
    bool bNoAcl;
    mode_t dirMode;
};

// Runs program as user.
RunResult RunAs(const User& user, const std::string& program, const std::vector<std::string>& args) {
    const auto become = [&user] {
        if (::setgroups(user.groups.size(), user.groups.data()) != 0 || ::setgid(user.groups.front()) != 0 ||
            ::setuid(user.uid) != 0) {
            _exit(99);
        }
    };
    return ovtest::Run(program, args, {.inChild = become});
}

// The users a refusal's hint names as the ones to run the change, by
// name; "" for a name that is no user of the table.
std::vector<const User*> NamedToRun(const std::string& err) {
    const std::string marker = "hint: run the change as ";
    const std::size_t at = err.rfind(marker);
    std::vector<const User*> named;
    if (at == std::string::npos) return named;
    std::string line = err.substr(at + marker.size(), err.find('\n', at) - at - marker.size());
    for (std::size_t next = 0; (next = line.find("user ")) != std::string::npos;) {
        line.erase(0, next + 5);
        const std::string name = line.substr(0, line.find_first_of(", "));
        const User* pFound = nullptr;
        for (const User& user : Users()) {
            if (name == user.name && *user.name != '\0') pFound = &user;
        }
        named.push_back(pFound);
    }
    return named;
}

// One save of the trial's file by saver, with a dry run before it, in the
// directory dir.
void RunTrial(const Trial& trial, const User& saver, const std::string& what, const std::string& program,
              const std::string& dir, const std::string& printer, Tally& tally) {
    const std::string rc = dir + "/rc";
    const std::string original = DefaultRc(printer);
    const std::string changed = DefaultRc(printer, {"Media=Inkjet"});
    ::mkdir(dir.c_str(), 0700);
    if (::chown(dir.c_str(), 0, kStaff) != 0 || ::chmod(dir.c_str(), trial.dirMode) != 0) _exit(79);
    WriteFile(rc, original);
    if (::chown(rc.c_str(), trial.owner, trial.group) != 0 || ::chmod(rc.c_str(), trial.mode) != 0) _exit(79);
    if (!trial.acl.empty() &&
        ::setxattr(rc.c_str(), "system.posix_acl_access", trial.acl.data(), trial.acl.size(), 0) != 0) {
        _exit(79);
    }
    const std::string before = AccessOfEveryone(rc);
    const ino_t inode = ovtest::InodeOf(rc);
    const bool bMayWriteDir = MayCreateIn(saver, dir);

    const RunResult dry = RunAs(saver, program, {"--hints", "--dry-run", "-md", "Inkjet", "-rcfile", rc});
    const RunResult real = RunAs(saver, program, {"--hints", "-md", "Inkjet", "-rcfile", rc});
    const bool bDrySaysRefused = dry.err.find("hint: the real run would be refused (status 1): ") != std::string::npos;
    const int predicted = dry.status != 0 ? dry.status : (bDrySaysRefused ? 1 : 0);
    ++tally.trials;
    if (predicted != real.status) {
        ++tally.dryRunWrong;
        Note(tally, what + ": the dry run says status " + std::to_string(predicted) + ", the real run ends " +
                        std::to_string(real.status) + "\n" + dry.err + real.err);
    }
    const std::string after = AccessOfEveryone(rc);
    if (real.status == 0) {
        ++tally.saved;
        if (after != before || ReadFile(rc) != changed) {
            ++tally.accessChanged;
            Note(tally, what + ": saved, and access went from " + before + "to " + after);
        }
    } else {
        ++tally.refused;
        if (real.status != 1 || after != before || ReadFile(rc) != original || ovtest::InodeOf(rc) != inode ||
            ovtest::ListDir(dir) != std::vector<std::string>{"rc"}) {
            ++tally.refusalWrong;
            Note(tally,
                 what + ": refused, with the file or directory changed or with status " + std::to_string(real.status));
        }
        // The sticky bit keeps a file that is not the saver's.
        const bool bStickyStops = (trial.dirMode & S_ISVTX) != 0 && saver.uid != 0 && saver.uid != trial.owner;
        if (trial.mode == 0666 && trial.bNoAcl && bMayWriteDir && !bStickyStops) {
            ++tally.openFileRefused;
            Note(tally, what + ": a file every user may write, refused: " + real.err);
        }
        // Whoever the hint sends the change to can make it, and it moves
        // nobody's access.
        const std::vector<const User*> named = NamedToRun(real.err);
        if (!named.empty()) {
            const RunResult byNamed = named.front() != nullptr
                                          ? RunAs(*named.front(), program, {"-md", "Inkjet", "-rcfile", rc})
                                          : RunResult{};
            if (named.front() == nullptr || byNamed.status != 0 || AccessOfEveryone(rc) != before) {
                ++tally.namedWrong;
                Note(tally, what + ": the hint names someone who cannot make the change: " + real.err + byNamed.err);
            } else {
                ++tally.named;
            }
        }
    }
    ::unlink(rc.c_str());
    ::rmdir(dir.c_str());
}

#ifdef OV_SANITIZED
constexpr std::size_t kSample = 8;
#else
constexpr std::size_t kSample = 2;
#endif

// The table, in this process's own mount namespace: the counts on
// standard output, then the first failures.
int RunTable(const std::string& program, const std::string& base, const std::string& printer) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    WriteFile(base + "/passwd", kPasswd);
    WriteFile(base + "/group", kGroup);
    if (::mount((base + "/passwd").c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0 ||
        ::mount((base + "/group").c_str(), "/etc/group", nullptr, MS_BIND, nullptr) != 0) {
        return 77;
    }
    // Each ACL as setfacl makes it on a file of each mode: its bytes, and
    // the bits it leaves.
    struct Made {
        std::string acl;
        mode_t mode;
    };
    std::vector<Made> made;
    const std::string sample = base + "/sample";
    for (const mode_t mode : kModes) {
        for (const AclCase& acl : kAcls) {
            ::unlink(sample.c_str());
            WriteFile(sample, "");
            ::chmod(sample.c_str(), mode);
            if (acl.entries != nullptr && ovtest::Run("setfacl", {"-m", acl.entries, sample}).status != 0) return 78;
            std::string bytes(256, '\0');
            const ssize_t n = ::getxattr(sample.c_str(), "system.posix_acl_access", bytes.data(), bytes.size());
            bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            made.push_back({bytes, ovtest::ModeOf(sample)});
        }
    }
    Tally tally;
    unsigned turn = 0;
    for (std::size_t o = 0; o < std::size(kOwners); ++o) {
        for (std::size_t g = 0; g < std::size(kGroups); ++g) {
            for (std::size_t m = 0; m < std::size(kModes); ++m) {
                for (std::size_t a = 0; a < std::size(kAcls); ++a) {
                    for (std::size_t d = 0; d < std::size(kDirectories); ++d) {
                        for (std::size_t role = 0; role < 4; ++role) {
                            // Half the cross product (an eighth under the
                            // sanitizers), every pair of values of any two of
                            // its dimensions still together.
                            if ((o + g + m + a + d + role) % kSample != 0) continue;
                            const Made& file = made[m * std::size(kAcls) + a];
                            const Trial trial{
                                kOwners[o],     kGroups[g], file.mode, file.acl, kAcls[a].entries == nullptr,
                                kDirectories[d]};
                            const User& saver = SaverFor(static_cast<Saver>(role), trial.owner, trial.group, turn++);
                            char what[200];
                            std::snprintf(what, sizeof what, "%u:%u %04o %s, dir %04o, saved by %s (%s, uid %u)",
                                          trial.owner, trial.group, kModes[m], kAcls[a].name, trial.dirMode,
                                          kSaverNames[role], saver.name, saver.uid);
                            RunTrial(trial, saver, what, program, base + "/d", printer, tally);
                        }
                    }
                }
            }
        }
    }
    std::printf("%d %d %d %d %d %d %d %d %d\n", tally.trials, tally.saved, tally.refused, tally.accessChanged,
                tally.dryRunWrong, tally.openFileRefused, tally.refusalWrong, tally.namedWrong, tally.named);
    for (const std::string& failure : tally.failures) std::printf("%s\n", failure.c_str());
    std::fflush(stdout);
    return 0;
}

TEST(SaveKeepsAccess, OfEveryUserAndTheDryRunTellsTheRealRun) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: it runs as other users, in a mount namespace of its own";
    ovtest::ScratchModel model;
    model.WriteFunc(ovtest::PermitAllFunc());
    model.WriteRc(DefaultRc(model.Name()));
    if (!ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs a build tree other users reach";
    if (ovtest::Run("unshare", {"-m", "true"}).status != 0) GTEST_SKIP() << "no mount namespace of our own here";
    if (ovtest::Run("setfacl", {"--version"}).status != 0) GTEST_SKIP() << "setfacl is missing";
    const std::string base = model.Scratch() / "table";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(model.Scratch().Path().c_str(), 0755), 0);

    // The table runs in a child: its namespace and its users go with it.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        _exit(RunTable(model.Program(), base, model.Name()));
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    const int status = ovtest::WaitFor(child);
    if (status == 77) GTEST_SKIP() << "cannot bind scratch user databases in a mount namespace of our own";
    ASSERT_EQ(status, 0) << "the table could not be set up: " << out;
    Tally tally;
    ASSERT_EQ(std::sscanf(out.c_str(), "%d %d %d %d %d %d %d %d %d", &tally.trials, &tally.saved, &tally.refused,
                          &tally.accessChanged, &tally.dryRunWrong, &tally.openFileRefused, &tally.refusalWrong,
                          &tally.namedWrong, &tally.named),
              9)
        << out;
    std::printf("%d trials: %d saved, %d refused; %d changes made by the user a hint named\n", tally.trials,
                tally.saved, tally.refused, tally.named);
    // Both verdicts occur, and hints name users, or the table tests nothing.
    EXPECT_GT(tally.saved, 0);
    EXPECT_GT(tally.refused, 0);
    EXPECT_GT(tally.named, 0);
    EXPECT_EQ(tally.accessChanged, 0) << out;
    EXPECT_EQ(tally.dryRunWrong, 0) << out;
    EXPECT_EQ(tally.openFileRefused, 0) << out;
    EXPECT_EQ(tally.refusalWrong, 0) << out;
    EXPECT_EQ(tally.namedWrong, 0) << out;
}

}  // namespace
