// Fault injection against the real binary: every system call of a run fails
// in turn, and the process is killed at every system call of the save. The
// settings path always names complete settings, and the next ordinary run
// carries on from them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Exists;
using ovtest::InodeOf;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;

bool StraceWorks() { return ovtest::Run("strace", {"-o", "/dev/null", "true"}).status == 0; }

struct Syscall {
    std::string name;
    int occurrence;    // 1 for the first call of that name in the run
    std::string line;  // as strace printed it
    bool critical;     // the save cannot succeed without it
    bool inSave;       // from the first touch of the scratch file on
};

class FaultInjection : public ::testing::Test {
protected:
    void SetUp() override {
#ifdef OV_SANITIZED
        GTEST_SKIP() << "a sanitizer runtime makes system calls of its own";
#endif
        if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
        model.WriteFunc("[SelectionItem]\nMedia={Plain,Inkjet}\n");
        model.WriteRc(oldBytes);
    }

    // Every scratch file of the settings file starts so.
    std::string Scratch() const { return model.RcPath() + ".ovprintconf-new"; }

    // The system calls of a successful run from the opening of the
    // capability file to the end, marking those the save depends on.
    std::vector<Syscall> TraceRun() {
        const std::string log = model.Scratch() / "trace.log";
        const RunResult r = model.Run(args, {.prefix = {"strace", "-qq", "-s", "4096", "-o", log}});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Syscall> calls;
        std::map<std::string, int> seen;
        bool started = false;
        bool inSave = false;
        std::string newFd;
        bool written = false;
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t paren = line.find('(');
            if (paren == std::string::npos || line[0] == '+' || line[0] == '-') continue;
            const std::string name = line.substr(0, paren);
            const int occurrence = ++seen[name];
            if (!started && line.find(model.FuncPath()) == std::string::npos) continue;
            started = true;
            if (name == "exit_group") break;
            // The C library asks for entropy on its own (its heap's key),
            // in some runs and not in others: no call the save makes.
            if (name == "getrandom") continue;
            // The save starts with the look for leftovers in the directory.
            inSave = inSave || line.find(Scratch()) != std::string::npos ||
                     (line.find('"' + model.Dir() + '"') != std::string::npos &&
                      line.find("O_DIRECTORY") != std::string::npos);
            const std::string result = line.substr(line.rfind("= ") + 2);
            bool critical = false;
            if (name.rfind("rename", 0) == 0 && line.find(Scratch()) != std::string::npos) {
                critical = true;  // the scratch file over the settings path
            } else if (name == "openat" && line.find("O_CREAT") != std::string::npos) {
                critical = true;
                newFd = result;
            } else if (!newFd.empty() &&
                       (line.find("(" + newFd + ",") == paren || line.find("(" + newFd + ")") == paren)) {
                // Its lock, the check that it is still ours, the second
                // descriptor that keeps the lock, write, fsync and close;
                // not the owner and mode, which are given where allowed.
                if (name == "write") written = true;
                const bool ownerCheck = written && name.find("stat") != std::string::npos;
                critical = name != "fchmod" && name != "fchown" && !ownerCheck;
                if (name == "close") newFd.clear();
            }
            calls.push_back({name, occurrence, line, critical, inSave});
        }
        return calls;
    }

    RunResult RunWith(const std::string& injection) {
        return model.Run(args, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", injection}});
    }

    // An ordinary run after the faulty one, once what it left has lain
    // there long: it must start from complete settings, old or new, never
    // from the defaults, and leave nothing.
    void ExpectNextRunCarriesOn() {
        ovtest::MakeOldIn(model.Dir());
        const RunResult next = model.Run({"-gdx", "LOW"});
        EXPECT_EQ(next.status, 0) << next.err;
        const std::string text = model.ReadRc();
        EXPECT_TRUE(
            text == DefaultRc(model.Name(), {"Media=Plain", "Log=ON", "OVReduceSmudgeDx=LOW"}) ||
            text == DefaultRc(model.Name(), {"Media=Inkjet", "Duplex=DuplexTumble", "Log=ON", "OVReduceSmudgeDx=LOW"}))
            << text;
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
    }

    ScratchModel model;
    const std::vector<std::string> args{"-md", "Inkjet", "-duplex", "DuplexTumble"};
    const std::string oldBytes = "[" + model.Name() + "]\nMedia=Plain\n# comments go\nBrightness=0\nLog=ON\n";
    const std::string newBytes = DefaultRc(model.Name(), {"Media=Inkjet", "Duplex=DuplexTumble", "Log=ON"});
};

TEST_F(FaultInjection, EveryFailingCallLeavesOldOrNewBytes) {
    const std::vector<Syscall> calls = TraceRun();
    ASSERT_GT(calls.size(), 10u);
    int critical = 0;
    for (const Syscall& call : calls) {
        SCOPED_TRACE(call.line);
        model.WriteRc(oldBytes);
        const ino_t inode = InodeOf(model.RcPath());
        const std::string injection = "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence);
        const RunResult r = RunWith(injection);
        if (call.critical) {
            ++critical;
            EXPECT_EQ(r.status, 1);
        }
        EXPECT_EQ(model.Leftovers(), std::vector<std::string>{});
        if (r.status == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(model.ReadRc(), newBytes);
        } else {
            ASSERT_EQ(r.status, 1) << r.err;
            // Every failure of the save names the settings path.
            EXPECT_TRUE(r.err == "Error: " + model.RcPath() + " :cannot open file !!\n" ||
                        r.err == "Error: " + model.FuncPath() + " :cannot open file !!\n")
                << r.err;
            EXPECT_EQ(model.ReadRc(), oldBytes);
            EXPECT_EQ(InodeOf(model.RcPath()), inode);
        }
        ExpectNextRunCarriesOn();
    }
    // The creation, the lock, the identity check, the lock's descriptor, the
    // write, the removal of an ACL the directory may have lent it, the sync,
    // the close and the rename.
    EXPECT_EQ(critical, 9);
}

TEST_F(FaultInjection, KilledAtAnyCallOfTheSaveTheNextRunCarriesOn) {
    const std::vector<Syscall> calls = TraceRun();
    int kills = 0;
    for (const Syscall& call : calls) {
        if (!call.inSave) continue;
        SCOPED_TRACE(call.line);
        ++kills;
        model.WriteRc(oldBytes);
        const RunResult r = RunWith("inject=" + call.name + ":signal=KILL:when=" + std::to_string(call.occurrence));
        EXPECT_EQ(r.status, 128 + 9);
        // The path names complete settings at every instant.
        ASSERT_TRUE(Exists(model.RcPath()));
        EXPECT_TRUE(model.ReadRc() == oldBytes || model.ReadRc() == newBytes) << model.ReadRc();
        EXPECT_FALSE(Exists(model.RcPath() + ".old"));
        ExpectNextRunCarriesOn();
    }
    // From the look for leftovers to the sync of the directory.
    EXPECT_GE(kills, 10);
}

TEST_F(FaultInjection, LeftoverThatCannotBeRemovedDoesNotStopTheSave) {
    // A killed save's leftover that the next save may not remove (the
    // removal fails as in another user's sticky directory) stays, and the
    // save goes on under a name of its own.
    const RunResult killed = RunWith("inject=write:signal=KILL:when=1");
    ASSERT_EQ(killed.status, 128 + 9);
    const std::vector<std::string> leftover = model.Leftovers();
    ASSERT_EQ(leftover.size(), 1u);
    ovtest::MakeOldIn(model.Dir());
    const RunResult r = RunWith("inject=unlink,unlinkat:error=EPERM");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(model.ReadRc(), newBytes);
    EXPECT_EQ(model.Leftovers(), leftover);
    // An ordinary run removes it.
    ExpectNextRunCarriesOn();
}

TEST_F(FaultInjection, FailingOpensOfTheReaders) {
    struct Case {
        std::string path;
        int status;
    };
    for (const Case& c : {Case{model.FuncPath(), 1}, Case{model.RcPath(), 1}}) {
        SCOPED_TRACE(c.path);
        // The first open of that path is the reader's.
        const RunResult r = model.Run(args, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-P", c.path, "-e",
                                                        "inject=openat:error=EACCES:when=1"}});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "Error: " + c.path + " :cannot open file !!\n");
        EXPECT_EQ(model.ReadRc(), oldBytes);
    }
}

TEST_F(FaultInjection, LockThatCannotBeTakenEndsTheRun) {
    // A failure of flock other than the wait is not taken for a file system
    // without locking: the run ends and changes nothing.
    const RunResult failed = RunWith("inject=flock:error=EIO");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
    EXPECT_EQ(model.ReadRc(), oldBytes);
    // Without locking at all, a run goes on as a single run did.
    const RunResult unlocked = RunWith("inject=flock:error=ENOLCK");
    EXPECT_EQ(unlocked.status, 0) << unlocked.err;
    EXPECT_EQ(model.ReadRc(), newBytes);
}

// The scratch file of the save cannot be made, for each reason in turn:
// the hint says the reason and what it calls for, and only a refusal of
// the directory speaks of permission.
TEST_F(FaultInjection, TheHintOfAScratchFileNotMadeFollowsTheReason) {
    const std::vector<Syscall> calls = TraceRun();
    int nCreate = 0;
    for (const Syscall& call : calls) {
        if (call.inSave && call.name == "openat" && call.line.find("O_CREAT") != std::string::npos) {
            nCreate = call.occurrence;
            break;
        }
    }
    ASSERT_NE(nCreate, 0) << "no creation of the scratch file in the trace";
    model.WriteRc(oldBytes);  // as the traced run found it
    const std::string dir = model.Dir();
    const std::string permission = "changing settings needs write permission on the directory " + dir;
    struct Case {
        const char* name;
        int nErrno;
        std::string hint;
    };
    const Case cases[] = {
        {"EACCES", EACCES, permission},
        {"EROFS", EROFS, "the file system of " + dir + " is mounted read-only"},
        {"EMFILE", EMFILE,
         "this run may open no more files (ulimit -n is too low for it): raise the limit, then try again"},
        {"ENFILE", ENFILE, "the system may open no more files just now: try again when fewer are open"},
        {"ENOMEM", ENOMEM, "the system ran out of memory: try again when more is free"},
        {"ENOSPC", ENOSPC, "the file system is full: free some space on it, then try again"},
        {"EDQUOT", EDQUOT,
         "the disk quota of user root on this file system is used up: free some of that space, then try again"},
        {"EIO", EIO, "the disk or its file system failed to read or write: the system log (dmesg) tells more"},
    };
    std::vector<std::string> hinted{"--hints"};
    hinted.insert(hinted.end(), args.begin(), args.end());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.nErrno == EDQUOT && ::geteuid() != 0) continue;  // names the user: root's run is the one told here
        const std::string injection = std::string("inject=openat:error=") + c.name + ":when=" + std::to_string(nCreate);
        const RunResult r = model.Run(hinted, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", injection}});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\nhint: " + std::strerror(c.nErrno) +
                             "\nhint: " + c.hint + "\n");
        EXPECT_EQ(model.ReadRc(), oldBytes);
    }
}

// The readers' files cannot be opened for want of descriptors or memory:
// the hint says so after the reason, for the capability file as for the
// settings file.
TEST_F(FaultInjection, TheHintOfAFileNotOpenedFollowsTheReason) {
    const std::pair<const char*, std::string> reasons[] = {
        {"EMFILE", "this run may open no more files (ulimit -n is too low for it): raise the limit, then try again"},
        {"ENOMEM", "the system ran out of memory: try again when more is free"},
    };
    std::vector<std::string> hinted{"--hints"};
    hinted.insert(hinted.end(), args.begin(), args.end());
    for (const std::string& path : {model.FuncPath(), model.RcPath()}) {
        for (const auto& [name, hint] : reasons) {
            SCOPED_TRACE(path + " " + name);
            const RunResult r = model.Run(hinted, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-P", path, "-e",
                                                              std::string("inject=openat:error=") + name + ":when=1"}});
            EXPECT_EQ(r.status, 1);
            const std::string reason = std::strerror(std::string_view(name) == "EMFILE" ? EMFILE : ENOMEM);
            EXPECT_EQ(r.err, "Error: " + path + " :cannot open file !!\nhint: " + reason + "\nhint: " + hint + "\n");
            EXPECT_EQ(model.ReadRc(), oldBytes);
        }
    }
}

// As a person meets it: the descriptors run out under "ulimit -n", as root
// in a directory root may write. Whichever open it is that fails, the hint
// says so and never speaks of permission.
TEST(FileDescriptors, RunningOutIsToldAsSuchNeverAsPermission) {
#ifdef OV_SANITIZED
    GTEST_SKIP() << "a sanitizer runtime opens descriptors of its own";
#endif
    ScratchModel model;
    model.WriteFunc("[SelectionItem]\nMedia={Plain,Inkjet}\n");
    const std::string oldBytes = DefaultRc(model.Name());
    int nFailed = 0;
    for (rlim_t nLimit = 3; nLimit <= 12; ++nLimit) {
        SCOPED_TRACE(nLimit);
        model.WriteRc(oldBytes);
        const RunResult r = model.Run({"--hints", "-md", "Inkjet"}, {.inChild = [nLimit] {
                                          const rlimit limit{nLimit, nLimit};
                                          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(99);
                                      }});
        if (r.status == 0) continue;
        // Too few for a dynamic loader to start the program at all.
        if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos) continue;
        ++nFailed;
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("hint: Too many open files\nhint: this run may open no more files (ulimit -n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("permission"), std::string::npos) << r.err;
        EXPECT_EQ(model.ReadRc(), oldBytes);
    }
    EXPECT_GT(nFailed, 0) << "no limit made a run fail";
}

}  // namespace
