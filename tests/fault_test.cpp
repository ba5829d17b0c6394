// Fault injection against the real binary: every system call of a run fails
// in turn, and the process is killed at every system call of the save.
// Whatever happens, the settings are never lost.
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

using ovtest::DefaultRc;
using ovtest::Exists;
using ovtest::ReadFile;
using ovtest::RunResult;
using ovtest::ScratchModel;

bool StraceWorks() { return ovtest::Run("strace", {"-o", "/dev/null", "true"}).status == 0; }

struct Syscall {
    std::string name;
    int occurrence;    // 1 for the first call of that name in the run
    std::string line;  // as strace printed it
    bool critical;     // the save cannot succeed without it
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

    // The system calls of a successful run from the opening of the
    // capability file to the end, marking those the save depends on.
    std::vector<Syscall> TraceRun() {
        const std::string log = model.Scratch() / "trace.log";
        const RunResult r = model.Run(args, {.prefix = {"strace", "-qq", "-s", "4096", "-o", log}});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<Syscall> calls;
        std::map<std::string, int> seen;
        bool started = false;
        std::string newFd;
        std::istringstream lines(ReadFile(log));
        for (std::string line; std::getline(lines, line);) {
            const std::size_t paren = line.find('(');
            if (paren == std::string::npos || line[0] == '+' || line[0] == '-') continue;
            const std::string name = line.substr(0, paren);
            const int occurrence = ++seen[name];
            if (!started && line.find(model.FuncPath()) == std::string::npos) continue;
            started = true;
            if (name == "exit_group") break;
            const std::string result = line.substr(line.rfind("= ") + 2);
            bool critical = false;
            if (name.rfind("rename", 0) == 0 && line.find(model.RcPath() + ".old") != std::string::npos &&
                line.find("\"" + model.RcPath() + "\", ") < line.find(".old")) {
                critical = true;  // the move to the backup name
            } else if (name == "openat" && line.find("O_CREAT") != std::string::npos) {
                critical = true;
                newFd = result;
            } else if (!newFd.empty() &&
                       (line.find("(" + newFd + ",") == paren || line.find("(" + newFd + ")") == paren)) {
                critical = name != "fchmod";  // write, fsync, close of the new file
                if (name == "close") newFd.clear();
            }
            calls.push_back({name, occurrence, line, critical});
        }
        return calls;
    }

    RunResult RunWith(const std::string& injection) {
        return model.Run(args, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", injection}});
    }

    ScratchModel model;
    const std::vector<std::string> args{"-md", "Inkjet", "-duplex", "DuplexTumble"};
    const std::string oldBytes = "[" + model.Name() + "]\nMedia=Plain\n# comments go\nBrightness=0\n";
    const std::string newBytes = DefaultRc(model.Name(), {"Media=Inkjet", "Duplex=DuplexTumble"});
};

TEST_F(FaultInjection, EveryFailingCallLeavesOldOrNewBytes) {
    const std::vector<Syscall> calls = TraceRun();
    ASSERT_GT(calls.size(), 10u);
    int critical = 0;
    for (const Syscall& call : calls) {
        SCOPED_TRACE(call.line);
        model.WriteRc(oldBytes);
        const std::string injection = "inject=" + call.name + ":error=EIO:when=" + std::to_string(call.occurrence);
        const RunResult r = RunWith(injection);
        if (call.critical) {
            ++critical;
            EXPECT_EQ(r.status, 1);
        }
        if (r.status == 0) {
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(model.ReadRc(), newBytes);
            // Removing the backup is the one step whose failure leaves it.
            if (Exists(model.RcPath() + ".old")) {
                EXPECT_EQ(call.name, "unlink");
                EXPECT_EQ(ReadFile(model.RcPath() + ".old"), oldBytes);
            }
            continue;
        }
        ASSERT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(r.err == "Error: " + model.RcPath() + " :cannot open file !!\n" ||
                    r.err == "Error: " + model.RcPath() + ".old :cannot open file !!\n" ||
                    r.err == "Error: " + model.FuncPath() + " :cannot open file !!\n")
            << r.err;
        EXPECT_EQ(model.ReadRc(), oldBytes);
        EXPECT_FALSE(Exists(model.RcPath() + ".old"));
    }
    // The move, the creation, the write, the sync and the close.
    EXPECT_EQ(critical, 5);
}

TEST_F(FaultInjection, KilledAtAnyCallOfTheSaveTheSettingsSurvive) {
    const std::vector<Syscall> calls = TraceRun();
    bool inSave = false;
    int kills = 0;
    for (const Syscall& call : calls) {
        inSave = inSave || (call.critical && call.name.rfind("rename", 0) == 0);
        if (!inSave) continue;
        SCOPED_TRACE(call.line);
        ++kills;
        model.WriteRc(oldBytes);
        ::unlink((model.RcPath() + ".old").c_str());
        const RunResult r = RunWith("inject=" + call.name + ":signal=KILL:when=" + std::to_string(call.occurrence));
        EXPECT_EQ(r.status, 128 + 9);
        const bool complete = Exists(model.RcPath()) && (model.ReadRc() == newBytes || model.ReadRc() == oldBytes);
        const bool backedUp = Exists(model.RcPath() + ".old") && ReadFile(model.RcPath() + ".old") == oldBytes;
        EXPECT_TRUE(complete || backedUp);
    }
    EXPECT_GE(kills, 6);
}

TEST_F(FaultInjection, WhatAppearsAtThePathIsNotWrittenThrough) {
    // The move to the backup name pretends to succeed and does nothing, so
    // that something stands at the settings path when the new file is
    // created: here a symbolic link to another file.
    const std::string target = model.Scratch() / "target";
    ovtest::WriteFile(target, oldBytes);
    ::unlink(model.RcPath().c_str());
    ASSERT_EQ(::symlink(target.c_str(), model.RcPath().c_str()), 0);
    const RunResult r =
        model.Run(args, {.prefix = {"strace", "-qq", "-o", "/dev/null", "-e", "inject=rename:retval=0"}});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: " + model.RcPath() + " :cannot open file !!\n");
    EXPECT_EQ(ReadFile(target), oldBytes);
    char link[4096] = {};
    EXPECT_EQ(::readlink(model.RcPath().c_str(), link, sizeof link - 1), static_cast<ssize_t>(target.size()));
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

}  // namespace
