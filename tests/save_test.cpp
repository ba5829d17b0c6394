// Saves that nothing serialises: each writes a scratch file of its own, so
// the settings path always names complete settings; leftovers go only once
// provably abandoned; long names, other users' files and leases.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"
#include "tool/run.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Eventually;
using ovtest::Exists;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;
using ovtest::StoppedBySigstop;
using ovtest::TraceeOf;
using ovtest::WriteFile;

bool StraceWorks() { return ovtest::Run("strace", {"-o", "/dev/null", "true"}).status == 0; }

// The scratch files beside the settings file of model.
std::vector<std::string> ScratchFiles(const ScratchModel& model) {
    std::vector<std::string> names = model.Leftovers();
    std::erase_if(names, [&](const std::string& name) { return name.find(".ovprintconf-new") == std::string::npos; });
    return names;
}

// The time strace -ttt printed for the successful rename of a scratch file
// over rc in log; 0 when there was none.
double RenameTime(const std::string& log, const std::string& rc) {
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("rename") == std::string::npos || line.find(rc + ".ovprintconf-new.") == std::string::npos)
            continue;
        if (line.find(") = 0") == std::string::npos) continue;
        return std::stod(line);
    }
    return 0;
}

// The default settings of printer in a file owned by nobody, in a new
// sticky directory dir (mode 1777, as /tmp): its path.
std::string NobodysFileInStickyDirectory(const std::string& dir, const std::string& printer) {
    EXPECT_EQ(::mkdir(dir.c_str(), 0755), 0);
    EXPECT_EQ(::chmod(dir.c_str(), 01777), 0);
    const std::string rc = dir + "/rc";
    WriteFile(rc, DefaultRc(printer));
    EXPECT_EQ(::chown(rc.c_str(), 65534, 65534), 0);
    return rc;
}

class Saves : public ::testing::Test {
protected:
    void SetUp() override {
        model.WriteFunc(ovtest::PermitAllFunc());
        model.WriteRc(DefaultRc(model.Name()));
    }
    // The command line of a run under strace with flock failing as on a
    // file system without locking, plus extra strace options (which can
    // only delay the calls traced here).
    std::vector<std::string> Unlocked(const std::string& log, const std::vector<std::string>& extra,
                                      const std::vector<std::string>& args) const {
        std::vector<std::string> words = {"strace",
                                          "-qq",
                                          "-ttt",
                                          "-o",
                                          log,
                                          "-e",
                                          "trace=flock,rename,write,fsync",
                                          "-e",
                                          "inject=flock:error=ENOLCK"};
        words.insert(words.end(), extra.begin(), extra.end());
        words.push_back(model.Program());
        words.insert(words.end(), args.begin(), args.end());
        return words;
    }
    ScratchModel model;
};

TEST_F(Saves, TwoUnlockedSavesNeverLeaveAPartialFileAndKeepBothChanges) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // Neither run can lock. A reads the file and is stopped at the sync of
    // its new file; B reads the same file, saves and ends; then A goes on.
    const std::string logA = model.Scratch() / "a.log";
    const std::string logB = model.Scratch() / "b.log";
    const pid_t a =
        ovtest::Spawn(Unlocked(logA, {"-e", "inject=fsync:signal=SIGSTOP:when=1"}, {"-md", "Glossy"}), true);
    ASSERT_TRUE(Eventually([&] { return StoppedBySigstop(logA); }));
    const pid_t tracee = TraceeOf(a);
    ASSERT_NE(tracee, 0);
    const pid_t b = ovtest::Spawn(Unlocked(logB, {}, {"-cont", "3"}));
    const ovtest::PollResult whileB = ovtest::PollWhileRunning(model.RcPath(), model.Name(), {b});
    EXPECT_EQ(whileB.statuses, std::vector<int>{0});
    ASSERT_GT(RenameTime(logB, model.RcPath()), 0);
    ASSERT_EQ(::kill(tracee, SIGCONT), 0);
    const ovtest::PollResult whileA = ovtest::PollWhileRunning(model.RcPath(), model.Name(), {a});
    RecordProperty("looks", whileB.looks + whileA.looks);  // how often the reader looked, for the record
    EXPECT_EQ(whileB.bad + whileA.bad, 0) << "of " << whileB.looks + whileA.looks << " looks";
    EXPECT_EQ(whileA.statuses, std::vector<int>{0});

    // A found the path no longer naming the file it read, and started over
    // on B's: neither change is lost.
    ASSERT_GT(RenameTime(logA, model.RcPath()), RenameTime(logB, model.RcPath()));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Glossy", "Contrast=3"}));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST_F(Saves, OneOutsideReplacementLosesNoLaterUpdate) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // W1 locks and reads the file, then is held up in its sync (a slow
    // disk). Meanwhile an editor replaces the file once, as sed -i does,
    // and four more updates lock and change the editor's file.
    const pid_t w1 = ovtest::Spawn({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=fsync,fdatasync", "-e",
                                    "inject=fsync:delay_enter=3000000:when=1", model.Program(), "-bidir", "OFF"});
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).size() == 1; }));
    const std::string edited = model.Scratch() / "edited";
    WriteFile(edited, model.ReadRc());
    ASSERT_EQ(::rename(edited.c_str(), model.RcPath().c_str()), 0);
    for (const std::vector<std::string>& pair : std::vector<std::vector<std::string>>{
             {"-thick", "Thick"}, {"-corm", "Color"}, {"-cm", "Vivid"}, {"-ht", "Dither"}}) {
        const RunResult r = model.Run(pair);
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_EQ(ovtest::WaitFor(w1), 0);
    // W1 found its file replaced and started over: all five changes stand.
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"BiDirPrint=OFF", "PaperThick=Thick", "ColorOrMono=Color",
                                                       "ColorMatch=Vivid", "HalfTone=Dither"}));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST_F(Saves, ALiveUnlockedSavesFileStaysWhileALockedOneSaves) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // A's flock fails (a file system without locking beside one with it),
    // and A is held up in its sync until its tracer goes, however long B
    // takes on a loaded machine: its scratch file is live but unlocked.
    const std::string logA = model.Scratch() / "a.log";
    const pid_t a =
        ovtest::Spawn(Unlocked(logA, {"-e", "inject=fsync:delay_enter=60000000:when=1"}, {"-md", "Glossy"}));
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).size() == 1; }));
    const std::vector<std::string> live = ScratchFiles(model);
    const RunResult b = model.Run({"-cont", "3"});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(ScratchFiles(model), live);
    // Without its tracer, A goes on, finds the path replaced by B's save and
    // starts over on it.
    ::kill(a, SIGKILL);
    ovtest::WaitFor(a);
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).empty(); }));
    ASSERT_TRUE(Eventually([&] { return model.ReadRc().find("Media=Glossy") != std::string::npos; }));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Glossy", "Contrast=3"}));
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

TEST_F(Saves, LiveSaveKeepsItsScratchFileWhileAnotherSaves) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // Save A holds its lock and is held up in its write for good.
    const pid_t tracer = ovtest::Spawn({"strace", "-qq", "-o", "/dev/null", "-e", "inject=write:delay_enter=60000000",
                                        model.Program(), "-md", "Glossy"});
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).size() == 1; }));
    const std::vector<std::string> live = ScratchFiles(model);
    // An editor replaces the file meanwhile, so save B locks the new file and
    // runs beside A.
    const std::string edited = model.Scratch() / "edited";
    WriteFile(edited, DefaultRc(model.Name(), {"Log=ON"}));
    ASSERT_EQ(::rename(edited.c_str(), model.RcPath().c_str()), 0);
    const RunResult b = model.Run({"-cont", "3"});
    EXPECT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Contrast=3", "Log=ON"}));
    EXPECT_EQ(ScratchFiles(model), live);

    // Without its tracer, A goes on, finds the file it read replaced, and
    // starts over on the one that stands there: nothing is lost.
    ::kill(tracer, SIGKILL);
    ovtest::WaitFor(tracer);
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).empty(); }));
    ASSERT_TRUE(Eventually([&] { return model.ReadRc().find("Media=Glossy") != std::string::npos; }));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Glossy", "Contrast=3", "Log=ON"}));
}

// How an outside writer changes the settings file without replacing it.
struct InPlaceEdit {
    const char* name;
    void (*edit)(const std::string& rc);
};

// Appends a line, as scripts grow the file.
void Append(const std::string& rc) { std::ofstream(rc, std::ios::app) << "Media=Glossy\n"; }
// Truncates and writes the whole file anew, as a shell redirection does.
void Rewrite(const std::string& rc) {
    const std::string text = ovtest::ReplaceAll(ReadFile(rc), {{"Media=PlainDuplex", "Media=Glossy"}});
    std::ofstream(rc, std::ios::trunc) << text;
}
// Overwrites bytes where they stand, the size unchanged, as an editor that
// saves in place does.
void Overwrite(const std::string& rc) {
    const std::string text = ReadFile(rc);
    const std::size_t at = text.find("Brightness=0");
    ASSERT_NE(at, std::string::npos);
    const int fd = ::open(rc.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, "Brightness=5", 12, static_cast<off_t>(at)), 12);
    ::close(fd);
}

class InPlaceEdits : public Saves, public ::testing::WithParamInterface<InPlaceEdit> {};

TEST_P(InPlaceEdits, AChangeMadeBeforeTheSaveChecksIsKept) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    // The run locks and reads the file, then is held up in its sync until
    // its tracer goes. Meanwhile a writer that takes no lock changes the
    // very file the run read, without replacing it.
    const pid_t tracer = ovtest::Spawn({"strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                                        "inject=fsync:delay_enter=60000000:when=1", model.Program(), "-cont", "3"});
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).size() == 1; }));
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    GetParam().edit(model.RcPath());
    ASSERT_EQ(ovtest::InodeOf(model.RcPath()), inode);
    const std::string edited = model.ReadRc();

    // Without its tracer the run goes on, sees that the file changed since
    // it read it, and starts over on it: both changes stand.
    ::kill(tracer, SIGKILL);
    ovtest::WaitFor(tracer);
    ASSERT_TRUE(Eventually([&] { return ScratchFiles(model).empty() && model.ReadRc() != edited; }));
    const std::string expected = GetParam().edit == Overwrite ? DefaultRc(model.Name(), {"Brightness=5", "Contrast=3"})
                                                              : DefaultRc(model.Name(), {"Media=Glossy", "Contrast=3"});
    EXPECT_EQ(model.ReadRc(), expected);
    // The next ordinary run carries on from there.
    const RunResult next = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, InPlaceEdits,
                         ::testing::Values(InPlaceEdit{"Append", Append}, InPlaceEdit{"Rewrite", Rewrite},
                                           InPlaceEdit{"Overwrite", Overwrite}),
                         [](const ::testing::TestParamInfo<InPlaceEdit>& param) { return param.param.name; });

// The access ACL of path as getfacl prints it, without comments; empty
// when getfacl cannot read it.
std::string AclOf(const std::string& path) { return ovtest::Run("getfacl", {"-c", "-p", path}).out; }

// Gives path an ACL entry for nobody; false when the tools or the file
// system cannot.
bool GrantNobody(const std::string& path, const std::string& options = "-m") {
    return ovtest::Run("setfacl", {options, "u:nobody:rw", path}).status == 0;
}

TEST_F(Saves, TheAclAndUserAttributesOfTheFileAreKept) {
    const std::string rc = model.RcPath();
    ASSERT_EQ(::chmod(rc.c_str(), 0640), 0);
    if (!GrantNobody(rc)) GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
    ASSERT_EQ(::setxattr(rc.c_str(), "user.origin", "driver", 6, 0), 0);
    const std::string acl = AclOf(rc);
    ASSERT_NE(acl.find("user:nobody:rw-"), std::string::npos) << acl;

    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(AclOf(rc), acl);             // the group keeps r--, nobody keeps rw-
    EXPECT_EQ(ovtest::ModeOf(rc), 0660u);  // the group bits show the ACL's mask, as before
    char value[16] = {};
    EXPECT_EQ(::getxattr(rc.c_str(), "user.origin", value, sizeof value), 6);
    EXPECT_STREQ(value, "driver");
}

TEST_F(Saves, ADefaultAclOfTheDirectoryDoesNotOpenUpAFileThatHadNone) {
    const std::string rc = model.RcPath();
    if (!GrantNobody(model.Dir(), "-dm")) GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
    const std::string acl = AclOf(rc);
    ASSERT_EQ(acl.find("nobody"), std::string::npos) << acl;
    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(AclOf(rc), acl);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(Saves, AnAclThatCannotBeCopiedFailsTheSaveAndTheNextRunKeepsIt) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const std::string rc = model.RcPath();
    if (!GrantNobody(rc)) GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
    const std::string acl = AclOf(rc);
    const std::string before = model.ReadRc();
    const RunResult r = model.Run(
        {"-md", "Inkjet"}, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "inject=fsetxattr:error=EPERM"}});
    EXPECT_EQ(r.status, ERR_OPEN_FILE);
    EXPECT_EQ(r.err, "Error: " + rc + " :cannot open file !!\n");
    EXPECT_EQ(model.ReadRc(), before);
    EXPECT_EQ(AclOf(rc), acl);
    EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});

    const RunResult next = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(AclOf(rc), acl);
}

TEST_F(Saves, AFileSystemWithoutExtendedAttributesStillSaves) {
    // ramfs keeps no extended attributes at all; mounted in a namespace of
    // the test's own.
    const std::string dir = model.Scratch() / "ramfs";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string script =
        "mount -t ramfs none \"$1\" || exit 77; cp \"$2\" \"$1/rc\" && \"$3\" -rcfile \"$1/rc\" -md Inkjet && "
        "cat \"$1/rc\"";
    if (ovtest::Run("unshare", {"-m", "true"}).status != 0) GTEST_SKIP() << "no mount namespace of our own here";
    const RunResult r = ovtest::Run("unshare", {"-m", "sh", "-c", script, "sh", dir, model.RcPath(), model.Program()});
    if (r.status == 77) GTEST_SKIP() << "cannot mount a ramfs here: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(Saves, OldUnlockedLeftoversGoAndEverythingElseStays) {
    if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
    const std::string rc = model.RcPath();
    const std::string base = "ov" + model.Name() + "rc";
    // A killed save's file (mode 0600, a random part) and the fixed name of
    // older versions, long unmodified and unlocked: abandoned.
    for (const std::string& name : {rc + ".ovprintconf-new.Ab3xZ9", rc + ".ovprintconf-new"}) {
        WriteFile(name, "half");
        ::chmod(name.c_str(), 0600);
    }
    // A young one may be a live save that has no lock; an old one whose lock
    // is held is a live save; names no save makes, and anything but a
    // regular file at a save's name, are never touched, nor even opened.
    WriteFile(rc + ".ovprintconf-new.Young1", "live\n");
    WriteFile(rc + ".ovprintconf-new.Locked", "live\n");
    const int held = ::open((rc + ".ovprintconf-new.Locked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const std::string target = model.Scratch() / "target";
    WriteFile(target, "keep\n");
    WriteFile(rc + ".ovprintconf-new.notmine", "keep\n");
    WriteFile(rc + ".ovprintconf-newer", "keep\n");
    ASSERT_EQ(::symlink(target.c_str(), (rc + ".ovprintconf-new.Link99").c_str()), 0);
    ASSERT_EQ(::mkfifo((rc + ".ovprintconf-new.Fifo99").c_str(), 0600), 0);
    std::vector<std::string> kept = {base + ".ovprintconf-new.Fifo99",  base + ".ovprintconf-new.Link99",
                                     base + ".ovprintconf-new.Locked",  base + ".ovprintconf-new.Young1",
                                     base + ".ovprintconf-new.notmine", base + ".ovprintconf-newer"};
    if (::geteuid() == 0) {
        // Devices, whose opening may do something: a terminal and a disk.
        ASSERT_EQ(::mknod((rc + ".ovprintconf-new.Char99").c_str(), S_IFCHR | 0600, ::makedev(5, 0)), 0);
        ASSERT_EQ(::mknod((rc + ".ovprintconf-new.Block9").c_str(), S_IFBLK | 0600, ::makedev(7, 0)), 0);
        kept.insert(kept.begin(), {base + ".ovprintconf-new.Block9", base + ".ovprintconf-new.Char99"});
    }
    for (const std::string& name : ovtest::ListDir(model.Dir()))
        if (name.find("Young") == std::string::npos && name.find(".ovprintconf-new") != std::string::npos)
            ovtest::MakeOld(model.Dir() + "/" + name);

    const std::string log = model.Scratch() / "open.log";
    const RunResult r =
        model.Run({"-md", "Inkjet"}, {.prefix = {"strace", "-qq", "-o", log, "-e", "trace=open,openat"}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(model.Leftovers(), kept);
    EXPECT_EQ(ReadFile(target), "keep\n");
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        for (const char* never : {"Fifo99", "Link99", "Char99", "Block9", "notmine", "newer", "Young1"})
            EXPECT_EQ(line.find(never), std::string::npos) << line;
    }
    ::close(held);
}

TEST_F(Saves, EachSaveOpensABoundedNumberOfLeftovers) {
    // 40 abandoned leftovers: each save removes at most a few, every save
    // succeeds, and repeated saves clear them all.
    for (int i = 0; i < 40; ++i) {
        const std::string name = model.RcPath() + ".ovprintconf-new.Dead" + (i < 10 ? "0" : "") + std::to_string(i);
        WriteFile(name, "half");
        ovtest::MakeOld(name);
    }
    const RunResult first = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(first.status, 0) << first.err;
    const std::size_t after = ScratchFiles(model).size();
    EXPECT_GT(after, 0u);
    EXPECT_LT(after, 40u);
    for (const char* media : {"Glossy", "Plain", "Inkjet"}) EXPECT_EQ(model.Run({"-md", media}).status, 0);
    EXPECT_EQ(ScratchFiles(model), std::vector<std::string>{});
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(Saves, AnotherUsersLeftoverInAStickyDirectoryStaysAndTheSaveSucceeds) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    const std::string dir = model.Scratch() / "shared";
    const std::string rc = NobodysFileInStickyDirectory(dir, model.Name());
    // root's abandoned leftover: nobody may open and lock it but not remove
    // it, so nobody's save does not even open it.
    const std::string leftover = rc + ".ovprintconf-new.Ab3xZ9";
    WriteFile(leftover, "half");
    ::chmod(leftover.c_str(), 0644);
    ovtest::MakeOld(leftover);

    const std::string log = model.Scratch() / "open.log";
    WriteFile(log, "");
    ASSERT_EQ(::chown(log.c_str(), 65534, 65534), 0);
    const RunResult r =
        model.Run({"-md", "Inkjet", "-rcfile", rc},
                  {.prefix = {"strace", "-qq", "-o", log, "-e", "trace=open,openat"}, .inChild = ovtest::BecomeNobody});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(log).find(rc), std::string::npos);  // the log shows the run's opens
    EXPECT_EQ(ReadFile(log).find("Ab3xZ9"), std::string::npos);
    EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(ovtest::ListDir(dir), (std::vector<std::string>{"rc", "rc.ovprintconf-new.Ab3xZ9"}));
}

TEST_F(Saves, RootKeepsTheOwnerOfAnotherUsersFile) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    const std::string dir = model.Scratch() / "shared";
    const std::string rc = NobodysFileInStickyDirectory(dir, model.Name());

    const RunResult root = model.Run({"-md", "Inkjet", "-rcfile", rc});
    EXPECT_EQ(root.status, 0) << root.err;
    struct stat st {};
    ASSERT_EQ(::stat(rc.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0644u);  // as the file it replaced
    // So its owner can still change it in the sticky directory.
    const RunResult owner = model.Run({"-md", "Glossy", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(owner.status, 0) << owner.err;
    EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Glossy"}));
}

// Becomes nobody with group lp (7) beside its own, as a member of lp.
void BecomeNobodyInLp() {
    const gid_t groups[] = {7};
    if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(99);
}

TEST_F(Saves, ASaveByAnotherUserNeverOpensTheFileToSomeoneNew) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // A directory nobody may write through an ACL, and root's file in it.
    const std::string dir = model.Scratch() / "shared";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    if (ovtest::Run("setfacl", {"-m", "u:nobody:rwx", dir}).status != 0)
        GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
    const std::string rc = dir + "/rc";
    struct Case {
        const char* name;
        mode_t mode;
        const char* acl;  // for setfacl -m, or null
        void (*become)();
        bool bSaved;
        gid_t group;             // of the file afterwards
        const char* pszChanges;  // a refusal's hints on who would gain or lose what
    };
    const Case cases[] = {
        // nobody may only read: as nobody's file it could write it, and
        // nogroup would read what lp read.
        {"reader", 0640, "u:nobody:r", ovtest::BecomeNobody, false, 7,
         "hint: you (user nobody) would gain writing\nhint: members of group lp would lose reading\n"
         "hint: members of group nogroup would gain reading\n"},
        // nobody may write and, a member of lp, keeps the group.
        {"writer in lp", 0640, "u:nobody:rw", BecomeNobodyInLp, true, 7, nullptr},
        // nobody may write, but cannot keep lp: nogroup would gain reading.
        {"writer not in lp", 0640, "u:nobody:rw", ovtest::BecomeNobody, false, 7,
         "hint: members of group lp would lose reading\nhint: members of group nogroup would gain reading\n"},
        // The driver's file, open to every user, stays so.
        {"open to all", 0666, nullptr, ovtest::BecomeNobody, true, 65534, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(rc.c_str());  // a new file each time, without the last one's ACL
        WriteFile(rc, DefaultRc(model.Name()));
        ASSERT_EQ(::chown(rc.c_str(), 0, 7), 0);
        ASSERT_EQ(::chmod(rc.c_str(), c.mode), 0);
        if (c.acl != nullptr) {
            ASSERT_EQ(ovtest::Run("setfacl", {"-m", c.acl, rc}).status, 0);
        }
        const std::string acl = AclOf(rc);
        const mode_t mode = ovtest::ModeOf(rc);  // the group bits show the ACL's mask
        const ino_t inode = ovtest::InodeOf(rc);

        const RunResult r = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, {.inChild = c.become});
        struct stat st {};
        ASSERT_EQ(::stat(rc.c_str(), &st), 0);
        EXPECT_EQ(st.st_gid, c.group);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(ovtest::ListDir(dir), std::vector<std::string>{"rc"});
        if (c.bSaved) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
            continue;
        }
        // Refused: the file as it was, and a hint that says why and who can.
        EXPECT_EQ(r.status, ERR_OPEN_FILE);
        // By name; root is the one to ask, as the owner.
        EXPECT_EQ(r.err, "Error: " + rc + " :cannot open file !!\nhint: " + rc +
                             " belongs to user root and group lp; saved by user nobody, it would belong to user nobody "
                             "and group nogroup, and not everyone would keep the access they have\n" +
                             c.pszChanges + "hint: run the change as root\n");
        EXPECT_EQ(ovtest::InodeOf(rc), inode);
        EXPECT_EQ(st.st_uid, 0u);
        EXPECT_EQ(AclOf(rc), acl);
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name()));
        // The owner can make the change.
        const RunResult owner = model.Run({"-md", "Inkjet", "-rcfile", rc});
        EXPECT_EQ(owner.status, 0) << owner.err;
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
        EXPECT_EQ(AclOf(rc), acl);
    }
}

TEST_F(Saves, ASaveByAnotherUserNeverLocksTheOwnerOut) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // The owner: daemon, a member of no group of the file but its own.
    const passwd* pDaemon = ::getpwnam("daemon");
    const group* pLp = ::getgrgid(7);
    if (pDaemon == nullptr || pLp == nullptr) GTEST_SKIP() << "needs the user daemon and the group 7 (lp)";
    const uid_t daemon = pDaemon->pw_uid;
    const gid_t daemonGroup = pDaemon->pw_gid;
    const std::string lp = pLp->gr_name;
    gid_t daemonsGroups[64];
    int nGroups = 64;
    if (::getgrouplist("daemon", daemonGroup, daemonsGroups, &nGroups) < 0 ||
        std::find(daemonsGroups, daemonsGroups + nGroups, gid_t{7}) != daemonsGroups + nGroups) {
        GTEST_SKIP() << "daemon is a member of lp here";
    }
    const std::string dir = model.Scratch() / "open";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
    if (ovtest::Run("setfacl", {"-m", "u:nobody:rwx", dir}).status != 0)
        GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
    const std::string rc = dir + "/rc";
    const auto becomeNobodyIn = [](gid_t gid) {
        return [gid] {
            if (::setgroups(1, &gid) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(99);
        };
    };
    struct Case {
        const char* name;
        mode_t mode;
        gid_t group;
        const char* acl;  // for setfacl -m, or null
        std::function<void()> become;
        bool bSaved;
        gid_t groupAfter;
        const char* pszWhoCan;      // for a refused save: who the hint sends the user to
        const char* pszGroupAfter;  // the group it would have had
        const char* pszLost;        // what daemon would have lost
    };
    const Case cases[] = {
        // daemon:lp 0660 saved by nobody, a member of lp: as nobody's file,
        // daemon would be one of the others, who may do nothing. daemon's
        // own save could not keep lp either: only root can make the change.
        {"owner outside the group", 0660, 7, nullptr, becomeNobodyIn(7), false, 7, "root", "group lp",
         "reading and writing"},
        // daemon:daemon 0644 that nobody may write through the ACL: daemon
        // would keep only the others' reading.
        {"writer through the ACL", 0644, daemonGroup, "u:nobody:rw", ovtest::BecomeNobody, false, daemonGroup,
         "user daemon or as root", "group nogroup", "writing"},
        // Every user may read and write, before and after.
        {"open to all", 0666, 7, nullptr, ovtest::BecomeNobody, true, 65534, nullptr, nullptr, nullptr},
        // The group stays daemon's, whose rw the owner keeps as a member.
        {"owner in the group kept", 0660, daemonGroup, nullptr, becomeNobodyIn(daemonGroup), true, daemonGroup, nullptr,
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(rc.c_str());  // a new file each time, without the last one's ACL
        WriteFile(rc, DefaultRc(model.Name()));
        ASSERT_EQ(::chown(rc.c_str(), daemon, c.group), 0);
        ASSERT_EQ(::chmod(rc.c_str(), c.mode), 0);
        if (c.acl != nullptr) {
            ASSERT_EQ(ovtest::Run("setfacl", {"-m", c.acl, rc}).status, 0);
        }
        const std::string acl = AclOf(rc);
        const mode_t mode = ovtest::ModeOf(rc);
        const ino_t inode = ovtest::InodeOf(rc);
        const std::string owners = "user daemon and group " + (c.group == 7 ? lp : ::getgrgid(c.group)->gr_name);

        // The dry run says what the real run then does.
        const RunResult dry =
            model.Run({"--hints", "--dry-run", "-md", "Inkjet", "-rcfile", rc}, {.inChild = c.become});
        EXPECT_EQ(dry.status, 0) << dry.err;
        const RunResult r = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, {.inChild = c.become});
        struct stat st {};
        ASSERT_EQ(::stat(rc.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_gid, c.groupAfter);
        EXPECT_EQ(ovtest::ListDir(dir), std::vector<std::string>{"rc"});
        if (c.bSaved) {
            EXPECT_EQ(dry.err, "");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
            continue;
        }
        // Why, who would lose what, and who can make the change.
        const std::string story =
            rc + " belongs to " + owners + "; saved by user nobody, it would belong to user " + "nobody and " +
            c.pszGroupAfter + ", and not everyone would keep the access they have\nhint: user daemon, its " +
            "owner now, would lose " + c.pszLost + "\nhint: run the change as " + c.pszWhoCan + "\n";
        EXPECT_EQ(dry.err, "hint: the real run would be refused (status 1): " + story);
        // Refused: the file as it was.
        EXPECT_EQ(r.status, ERR_OPEN_FILE);
        EXPECT_EQ(r.err, "Error: " + rc + " :cannot open file !!\nhint: " + story);
        EXPECT_EQ(ovtest::InodeOf(rc), inode);
        EXPECT_EQ(st.st_uid, daemon);
        EXPECT_EQ(AclOf(rc), acl);
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name()));
        // The next run, by root, makes the change and keeps the owner.
        const RunResult next = model.Run({"-md", "Inkjet", "-rcfile", rc});
        EXPECT_EQ(next.status, 0) << next.err;
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
        ASSERT_EQ(::stat(rc.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, daemon);
        EXPECT_EQ(AclOf(rc), acl);
    }
}

TEST_F(Saves, ADryRunSaysWhenTheRealRunWouldBeRefused) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // root's directory, which nobody may not write; root's file in it, which
    // nobody may read and write.
    const std::string dir = model.Scratch() / "roots";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string rc = dir + "/rc";
    WriteFile(rc, DefaultRc(model.Name()));
    ASSERT_EQ(::chmod(rc.c_str(), 0666), 0);
    const std::vector<std::string> args = {"--dry-run", "-md", "Inkjet", "-rcfile", rc};
    const RunResult plain = model.Run(args, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "Media: PlainDuplex -> Inkjet\n");
    EXPECT_EQ(plain.err, "");
    std::vector<std::string> hinted = args;
    hinted.insert(hinted.begin(), "--hints");
    const RunResult told = model.Run(hinted, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(told.status, 0);
    EXPECT_EQ(told.out, plain.out);
    const std::string why =
        "changing settings needs write permission on the directory " + dir + ", which belongs to user root\n";
    EXPECT_EQ(told.err, "hint: the real run would be refused (status 1): " + why + "hint: run the change as root\n");
    // And it would be: the real run ends so.
    const RunResult real = model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(real.status, ERR_OPEN_FILE);
    EXPECT_EQ(real.err, "Error: " + rc + " :cannot open file !!\nhint: Permission denied\nhint: " + why +
                            "hint: run the change as root\n");

    // A directory nobody may write, but a file whose owner and group a save
    // by nobody could not keep without opening it to nogroup.
    if (ovtest::Run("setfacl", {"-m", "u:nobody:rwx", dir}).status != 0) return;
    ASSERT_EQ(::chown(rc.c_str(), 0, 7), 0);
    ASSERT_EQ(::chmod(rc.c_str(), 0660), 0);
    ASSERT_EQ(ovtest::Run("setfacl", {"-m", "u:nobody:rw", rc}).status, 0);
    const RunResult owned = model.Run(hinted, {.inChild = ovtest::BecomeNobody});
    EXPECT_EQ(owned.status, 0);
    EXPECT_EQ(owned.err, "hint: the real run would be refused (status 1): " + rc +
                             " belongs to user root and group lp; saved by user nobody, it would belong to user "
                             "nobody and group nogroup, and not everyone would keep the access they have\n"
                             "hint: members of group lp would lose reading and writing\n"
                             "hint: members of group nogroup would gain reading and writing\n"
                             "hint: run the change as root\n");
    EXPECT_EQ(model.Run({"-md", "Inkjet", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody}).status, ERR_OPEN_FILE);
    // Where nothing stands in the way, nothing is said.
    const RunResult root = model.Run(hinted);
    EXPECT_EQ(root.status, 0);
    EXPECT_EQ(root.err, "");
}

TEST_F(Saves, HintsNameOnlyPeopleWhoCanMakeTheChange) {
    if (::geteuid() != 0 || !ovtest::NobodyReaches(model)) GTEST_SKIP() << "needs root and a build tree nobody reaches";
    const passwd* pDaemon = ::getpwnam("daemon");
    if (pDaemon == nullptr) GTEST_SKIP() << "needs the user daemon";
    const uid_t daemon = pDaemon->pw_uid;
    const gid_t daemonGroup = pDaemon->pw_gid;
    constexpr uid_t kDeleted = 4000000000U;  // no user has it
    if (::getpwuid(kDeleted) != nullptr) GTEST_SKIP() << "a user has uid " << kDeleted;
    struct Case {
        const char* name;
        uid_t dirOwner;
        mode_t dirMode;
        const char* dirAcl;  // for setfacl -m, or null
        uid_t owner;
        gid_t group;
        mode_t mode;
        const char* pszWhy;  // the first hint, after the directory or the file
        const char* pszWho;  // the last: who can
    };
    const Case cases[] = {
        // The driver's directory: its owner, by name, and the one to ask.
        {"the driver's directory", 0, 0755, nullptr, 0, 0, 0666,
         "changing settings needs write permission on the directory @dir, which belongs to user root",
         "run the change as root"},
        // A directory of daemon's, who could make the change itself.
        {"another user's directory", daemon, 0755, nullptr, daemon, daemonGroup, 0666,
         "changing settings needs write permission on the directory @dir, which belongs to user daemon",
         "run the change as user daemon or as root"},
        // daemon would lose writing to nobody's save, and its own save
        // would fail: it cannot write root's directory.
        {"an owner who cannot write the directory", 0, 0755, "u:nobody:rwx", daemon, daemonGroup, 0644,
         "@rc belongs to user daemon and group daemon; saved by user nobody, it would belong to user nobody and "
         "group nogroup, and not everyone would keep the access they have",
         "run the change as root"},
        // A sticky directory and an owner the user database does not know.
        {"a deleted owner in a sticky directory", 0, 01777, nullptr, kDeleted, kDeleted, 0666,
         "the directory @dir is sticky (mode +t, as /tmp is): only the file's owner, the directory's owner or "
         "root may replace a file in it",
         "run the change as root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = model.Scratch() / "dir";
        const std::string rc = dir + "/rc";
        ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
        ASSERT_EQ(::chown(dir.c_str(), c.dirOwner, 0), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
        if (c.dirAcl != nullptr && ovtest::Run("setfacl", {"-m", c.dirAcl, dir}).status != 0)
            GTEST_SKIP() << "setfacl is missing, or the file system has no ACLs";
        WriteFile(rc, DefaultRc(model.Name()));
        ASSERT_EQ(::chown(rc.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(rc.c_str(), c.mode), 0);
        const std::string why = ovtest::ReplaceAll(c.pszWhy, {{"@dir", dir}, {"@rc", rc}});

        const RunResult dry =
            model.Run({"--hints", "--dry-run", "-md", "Inkjet", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_TRUE(dry.err.starts_with("hint: the real run would be refused (status 1): " + why + "\n")) << dry.err;
        EXPECT_TRUE(dry.err.ends_with(std::string("\nhint: ") + c.pszWho + "\n")) << dry.err;
        const RunResult real =
            model.Run({"--hints", "-md", "Inkjet", "-rcfile", rc}, {.inChild = ovtest::BecomeNobody});
        EXPECT_EQ(real.status, ERR_OPEN_FILE);
        EXPECT_NE(real.err.find("\nhint: " + why + "\n"), std::string::npos) << real.err;
        EXPECT_TRUE(real.err.ends_with(std::string("\nhint: ") + c.pszWho + "\n")) << real.err;
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name()));
        // Whoever the hint names can make the change.
        if (c.owner == daemon && std::string(c.pszWho).find("daemon") != std::string::npos) {
            const auto becomeDaemon = [&] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(daemonGroup) != 0 || ::setuid(daemon) != 0) _exit(99);
            };
            const RunResult byOwner = model.Run({"-md", "Inkjet", "-rcfile", rc}, {.inChild = becomeDaemon});
            EXPECT_EQ(byOwner.status, 0) << byOwner.err;
        } else {
            const RunResult byRoot = model.Run({"-md", "Inkjet", "-rcfile", rc});
            EXPECT_EQ(byRoot.status, 0) << byRoot.err;
        }
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
        ::unlink(rc.c_str());
        ::rmdir(dir.c_str());
    }
}

// The value of the file capabilities attribute of path; "" for none.
std::string CapabilitiesOf(const std::string& path) {
    std::string value(256, '\0');
    const ssize_t n = ::getxattr(path.c_str(), "security.capability", value.data(), value.size());
    value.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return value;
}

TEST_F(Saves, RootKeepsTheFileCapabilitiesOfAnotherUsersFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    const std::string rc = model.RcPath();
    ASSERT_EQ(::chown(rc.c_str(), 65534, 65534), 0);
    if (ovtest::Run("setcap", {"cap_net_raw+ep", rc}).status != 0)
        GTEST_SKIP() << "setcap cannot set capabilities here";
    const std::string before = CapabilitiesOf(rc);
    ASSERT_NE(before, "");
    const RunResult r = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(CapabilitiesOf(rc), before);
    EXPECT_EQ(ovtest::ModeOf(rc), 0644u);
}

TEST_F(Saves, NamesWithoutRoomForTheSuffixSave) {
    for (const std::size_t length : {232u, 240u, 255u}) {
        SCOPED_TRACE(length);
        const std::string rc = model.Scratch() / std::string(length, 'r');
        WriteFile(rc, DefaultRc(model.Name()));
        const RunResult dry = model.Run({"--dry-run", "-md", "Inkjet", "-rcfile", rc});
        EXPECT_EQ(dry.status, 0) << dry.err;
        EXPECT_EQ(dry.out, "Media: PlainDuplex -> Inkjet\n");
        const RunResult real = model.Run({"-md", "Inkjet", "-rcfile", rc});
        EXPECT_EQ(real.status, 0) << real.err;
        EXPECT_EQ(ReadFile(rc), DefaultRc(model.Name(), {"Media=Inkjet"}));
        EXPECT_EQ(model.Run({"--dry-run", "-rcfile", rc}).out, "");
        ::unlink(rc.c_str());
        EXPECT_EQ(ovtest::ListDir(model.Scratch().Path()), std::vector<std::string>{"ovprintconf_" + model.Name()});
    }
}

TEST_F(Saves, LeaseOfTheOwnerIsABusyFile) {
    // The file's owner takes a write lease and ignores the break signal.
    const std::string rc = model.RcPath();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        ::signal(SIGIO, SIG_IGN);
        const int fd = ::open(rc.c_str(), O_RDONLY);
        const char taken = ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!::write(pipeFds[1], &taken, 1);
        for (;;) ::pause();
    }
    ::close(pipeFds[1]);
    char taken = 0;
    EXPECT_EQ(::read(pipeFds[0], &taken, 1), 1);
    ::close(pipeFds[0]);
    if (taken != 'y') {
        ::kill(holder, SIGKILL);
        ovtest::WaitFor(holder);
        GTEST_SKIP() << "no leases here";
    }
    const std::string busy = "Error: " + rc + " :settings file is locked by another run !!\n";
    // An update waits for the lease as for a lock, then gives up.
    const auto start = std::chrono::steady_clock::now();
    const RunResult update = model.Run({"-md", "Inkjet"});
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
    EXPECT_EQ(update.status, ov::kExitSettingsBusy);
    EXPECT_EQ(update.err, busy);
    // Reading runs say so at once.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"--get", "-md"}, {"--dry-run"}}) {
        const RunResult read = model.Run(args);
        EXPECT_EQ(read.status, ov::kExitSettingsBusy);
        EXPECT_EQ(read.err, busy);
    }
    ::kill(holder, SIGKILL);
    ovtest::WaitFor(holder);
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name()));
    // The lease goes with its holder.
    const RunResult after = model.Run({"-md", "Inkjet"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

}  // namespace
