// --edit end to end: the tool on a pseudo-terminal, as a person runs it,
// with an editor that is a small script doing one scripted step per turn.
#include "tool/edit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "src_header/fdutil.h"
#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

using ovtest::ScratchModel;

// The editor: each time it is started it keeps what it was given (the
// copy's text, mode and path, and its own arguments), then runs the step
// of that turn on the copy (the last argument), if there is one.
constexpr const char* kEditorScript = R"(#!/bin/sh
PATH=/usr/bin:/bin
dir=@DIR@
n=$(($(cat "$dir/turns" 2>/dev/null || echo 0) + 1))
echo "$n" >"$dir/turns"
eval "copy=\${$#}"
cp "$copy" "$dir/seen$n"
stat -c %a "$copy" >"$dir/mode$n"
echo "$copy" >"$dir/path$n"
echo "$*" >"$dir/args$n"
echo "${0##*/}" >"$dir/name$n"
echo $$ >"$dir/pid$n"
[ -f "$dir/step$n" ] || exit 0
. "$dir/step$n"
)";

// A scratch model with the small capability file, a settings file, an
// editor and a TMPDIR of its own.
struct EditFixture {
    ScratchModel model;
    ovtest::ScopedTempDir editorDir;
    ovtest::ScopedTempDir tmp;
    std::string editor = editorDir / "editor";

    explicit EditFixture(const std::vector<std::string>& overrides = {"Media=Plain"}) {
        model.WriteFunc(ovtest::SmallFunc());
        model.WriteRc(ovtest::DefaultRc(model.Name(), overrides));
        ovtest::WriteFile(editor, ovtest::ReplaceAll(kEditorScript, {{"@DIR@", editorDir.Path()}}));
        ::chmod(editor.c_str(), 0755);
    }
    // What the editor does on turn n, as shell commands on "$copy".
    void Step(int n, const std::string& commands) const {
        ovtest::WriteFile(editorDir / ("step" + std::to_string(n)), commands + "\n");
    }
    std::string Seen(int n) const { return ovtest::ReadFile(editorDir / ("seen" + std::to_string(n))); }
    std::string Kept(const std::string& what, int n) const {
        std::string text = ovtest::ReadFile(editorDir / (what + std::to_string(n)));
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    int Turns() const {
        return ovtest::Exists(editorDir / "turns") ? std::stoi(ovtest::ReadFile(editorDir / "turns")) : 0;
    }
    // The names in TMPDIR: the copy, while it stands.
    std::vector<std::string> InTmp() const { return ovtest::ListDir(tmp.Path()); }
};

// The line of text in a copy that starts with prefix, counted from 1; 0
// when none does.
int LineOf(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        ++n;
        if (line.rfind(prefix, 0) == 0) return n;
    }
    return 0;
}

// The tool on a pseudo-terminal, with the fixture's editor and TMPDIR.
class TerminalRun : public ovtest::Terminal {
public:
    // then runs in the child last (to become another user, to change a
    // signal's action).
    TerminalRun(const EditFixture& f, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                const std::function<void()>& then = nullptr)
        : Terminal(Words(f, args), [&] {
              ::unsetenv("VISUAL");
              ::setenv("EDITOR", f.editor.c_str(), 1);
              ::setenv("TMPDIR", f.tmp.Path().c_str(), 1);
              for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
              if (then) then();
          }) {}
    void Type(const std::string& text) const { ASSERT_TRUE(Terminal::Type(text)); }

private:
    static std::vector<std::string> Words(const EditFixture& f, const std::vector<std::string>& args) {
        std::vector<std::string> words{f.model.Program()};
        words.insert(words.end(), args.begin(), args.end());
        return words;
    }
};

TEST(Edit, SavesAGoodEditFromAFileTheEditorReplaces) {
    // The file holds a choice the model does not permit; a line left as it
    // is stands, only the changed ones are checked.
    EditFixture f({"Media=PlainDuplex"});
    // sed -i writes a new file and renames it over the copy.
    f.Step(1, "sed -i -e 's/^Brightness=.*/Brightness = -20/' -e 's/^PaperSource=.*/PaperSource=Tray1/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_EQ(f.model.ReadRc(),
              ovtest::DefaultRc(f.model.Name(), {"Media=PlainDuplex", "Brightness=-20", "PaperSource=Tray1"}));
    // The copy: private, in TMPDIR, named afresh, with what each key takes
    // for the model above the file's own text; gone after the run.
    EXPECT_EQ(f.Kept("mode", 1), "600");
    EXPECT_EQ(f.Kept("path", 1).rfind(f.tmp.Path() + "/ovprintconf_" + f.model.Name() + ".", 0), 0u);
    const std::string seen = f.Seen(1);
    EXPECT_NE(seen.find("#   Media: Plain Inkjet Glossy\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("#   Brightness: a whole number from -20 to 20\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("\n\n" + ovtest::DefaultRc(f.model.Name(), {"Media=PlainDuplex"})), std::string::npos);
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    EXPECT_EQ(f.model.Leftovers(), std::vector<std::string>{});
    // The next ordinary run reads what was saved.
    EXPECT_EQ(f.model.Run({"--get", "-brit"}).out, "-20\n");
}

// Each kind of mistake is shown with its line and the tool's message; the
// user edits the same copy again, puts it right, and it is saved.
struct Mistake {
    const char* name;
    const char* line;  // the line that replaces "Media=Plain", or follows it
    bool bAdded;       // added after it rather than in its place
    const char* message;
    int status;
};

const Mistake kMistakes[] = {
    {"NoSuchChoice", "Media=Nosuch", false, "Error: Media=Nosuch :invalid option !!", ERR_INVALID_OPTION},
    {"NotPermitted", "Media=PlainDuplex", false, "Error: Media=PlainDuplex :prohibited item is selected !!",
     ERR_PROHIBITED},
    {"OutOfRange", "Brightness=21", true, "Error: Brightness=21 :out of setting range !!", ERR_OUT_OF_RANGE},
    {"NotAWholeNumber", "Brightness=1.5", true, "Error: Brightness=1.5 :invalid option !!", ERR_INVALID_OPTION},
    {"UnknownKey", "Nosuchkey=1", true, "Error: Nosuchkey=1 :invalid option !!", ERR_INVALID_OPTION},
    {"KeyTwice", "Media=Glossy", true, "Error: Media=Glossy :invalid option !!", ERR_INVALID_OPTION},
    {"NoEquals", "Media:Glossy", true, "Error: Media:Glossy :invalid option !!", ERR_INVALID_OPTION},
};

void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }

class EditMistake : public testing::TestWithParam<Mistake> {};

std::string MistakeStep(const Mistake& m) {
    return std::string("sed -i '") + (m.bAdded ? "/^Media=Plain$/a " : "s/^Media=Plain$/") + m.line +
           (m.bAdded ? "" : "/") + "' \"$copy\"";
}

TEST_P(EditMistake, IsShownWithItsLineAndEditedAgain) {
    const Mistake& m = GetParam();
    EditFixture f;
    f.Step(1, MistakeStep(m));
    // The second turn sees the mistake still there and puts it right.
    f.Step(2,
           "sed -i -e '/^Nosuchkey=/d' -e '/^Media:/d' -e '/^Brightness=1.5$/d' -e '/^Brightness=21$/d' "
           "-e '/^Media=Glossy$/d' -e 's/^Media=.*/Media=Inkjet/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("What now? (e)dit again, e(x)it without saving: ")) << run.Output();
    run.Type("e\n");
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    // The second turn was given the copy as the first left it.
    const int nLine = LineOf(f.Seen(2), m.line);
    ASSERT_GT(nLine, 0) << f.Seen(2);
    EXPECT_NE(run.Output().find("line " + std::to_string(nLine) + ": " + m.message + "\n"), std::string::npos)
        << run.Output();
    EXPECT_EQ(f.Turns(), 2);
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Inkjet"}));
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditMistake, testing::ValuesIn(kMistakes),
                         [](const testing::TestParamInfo<Mistake>& param) { return std::string(param.param.name); });

TEST(Edit, QuitWithoutSavingLeavesTheFileAsItWas) {
    EditFixture f;
    f.Step(1, "sed -i -e 's/^Media=.*/Media=Nosuch/' -e 's/^Brightness=.*/Brightness=99/' \"$copy\"");
    const std::string before = f.model.ReadRc();
    const ino_t inode = ovtest::InodeOf(f.model.RcPath());
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("e(x)it without saving: ")) << run.Output();
    // Both findings are shown; the status is the first one's.
    EXPECT_NE(run.Output().find(":out of setting range !!"), std::string::npos) << run.Output();
    run.Type("x\n");
    EXPECT_EQ(run.Finish(), ERR_INVALID_OPTION) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), before);
    EXPECT_EQ(ovtest::InodeOf(f.model.RcPath()), inode);
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    EXPECT_EQ(f.model.Leftovers(), std::vector<std::string>{});
}

TEST(Edit, KeepsAnEditMadeMeanwhileAndEditsAgainFromIt) {
    EditFixture f;
    // While the editor is open, another run changes the file; the user's
    // edit of another key must not be saved over it.
    f.Step(1, "'" + f.model.Program() + "' -md Glossy || exit 9\nsed -i 's/^Brightness=.*/Brightness=7/' \"$copy\"");
    f.Step(2, "sed -i 's/^Brightness=.*/Brightness=8/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("was changed by another program while you edited; nothing was saved !!")) << run.Output();
    ASSERT_TRUE(run.WaitFor("your edit set Brightness=7")) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
    ASSERT_TRUE(run.WaitFor("(e)dit again from the file as it is now, e(x)it without saving: ")) << run.Output();
    run.Type("e\n");
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    // The second copy was made from the file as the other run left it.
    EXPECT_NE(f.Seen(2).find("\nMedia=Glossy\n"), std::string::npos) << f.Seen(2);
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy", "Brightness=8"}));
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

TEST(Edit, QuitAfterAnEditMadeMeanwhileKeepsThatEdit) {
    EditFixture f;
    f.Step(1, "'" + f.model.Program() + "' -md Glossy || exit 9\nsed -i 's/^Media=.*/Media=Inkjet/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("e(x)it without saving: ")) << run.Output();
    run.Type("x\n");
    EXPECT_EQ(run.Finish(), 13) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

TEST(Edit, AFileLockedAtTheSaveIsBusyAndTheEditWaitsForAnotherTurn) {
    EditFixture f;
    // The editor leaves another holder of the file's lock behind it; on its
    // second turn it ends that holder.
    f.Step(1,
           "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"\n"
           "flock '" +
               f.model.RcPath() +
               "' sh -c 'echo $$ >\"$0/holder\"; exec sleep 120' \"$dir\" &\n"
               "while [ ! -s \"$dir/holder\" ]; do sleep 0.01; done");
    f.Step(
        2,
        "kill \"$(cat \"$dir/holder\")\"; while kill -0 \"$(cat \"$dir/holder\")\" 2>/dev/null; do sleep 0.01; done");
    const std::string before = f.model.ReadRc();
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor(":settings file is locked by another run !!")) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), before);
    ASSERT_TRUE(run.WaitFor("(e)dit again and save then, e(x)it without saving: ")) << run.Output();
    run.Type("e\n");
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_EQ(f.Turns(), 2);
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

TEST(Edit, RefusesWithoutATerminal) {
    EditFixture f;
    const std::string before = f.model.ReadRc();
    const ovtest::RunResult r = f.model.Run({"--edit"}, {.inChild = [&] { ::setenv("EDITOR", f.editor.c_str(), 1); }});
    EXPECT_EQ(r.status, ERR_INVALID_OPTION);
    EXPECT_EQ(r.err, "Error: --edit :needs a terminal on standard input and output !!\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(f.Turns(), 0);
    EXPECT_EQ(f.model.ReadRc(), before);
}

// What an editor leaves beside the file it edits: vim's swap file (left
// behind when it is killed), a backup.
constexpr const char* kEditorLeftovers = "touch \"$copy~\" \"${copy%/*}/.${copy##*/}.swp\"";

TEST(Edit, ACtrlCInTheEditorLeavesNothing) {
    EditFixture f;
    f.Step(1, std::string("sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"\n") + kEditorLeftovers +
                  "\necho >\"$dir/ready\"\nsleep 120");
    const std::string before = f.model.ReadRc();
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(ovtest::Eventually([&] { return ovtest::Exists(f.editorDir / "ready"); }));
    EXPECT_EQ(f.InTmp().size(), 1u);
    run.Type("\x03");  // the terminal's interrupt: SIGINT to the editor and the tool
    EXPECT_EQ(run.Finish(), 128 + SIGINT) << run.Output();
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    EXPECT_EQ(f.model.ReadRc(), before);
    // The next ordinary run changes the file as ever.
    EXPECT_EQ(f.model.Run({"-md", "Inkjet"}).status, 0);
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Inkjet"}));
}

TEST(Edit, AnEditorEndedBySigintEndsTheToolBySigintOnlyWhereTheCallerLetIt) {
    // The caller ignores SIGINT (as a shell does for a command it runs in the
    // background): the tool ends with a status, not by the signal.
    EditFixture f;
    f.Step(1, "exec env --default-signal=INT sh -c 'kill -INT $$'");
    const std::string before = f.model.ReadRc();
    TerminalRun run(f, {"--edit"}, {}, [] { (void)std::signal(SIGINT, SIG_IGN); });
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), ov::kExitEditorFailed) << run.Output();
    EXPECT_NE(run.Output().find("Error: " + f.editor + " :the editor ended with signal 2; nothing was saved !!\n"),
              std::string::npos)
        << run.Output();
    EXPECT_EQ(f.Turns(), 1);
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    EXPECT_EQ(f.model.ReadRc(), before);
}

TEST(Edit, ASignalToTheToolWhileTheEditorRunsEndsTheEditorAndKeepsWhatItWrote) {
    struct Case {
        int nSignal;
        bool bWritten;  // the editor wrote the copy before the signal came
    };
    for (const Case c : {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGTERM, false}}) {
        SCOPED_TRACE(std::to_string(c.nSignal) + (c.bWritten ? " written" : " not written"));
        EditFixture f;
        f.Step(1, std::string(c.bWritten ? "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"\n" : "") + kEditorLeftovers +
                      "\necho >\"$dir/ready\"\nsleep 120");
        const std::string before = f.model.ReadRc();
        TerminalRun run(f, {"--edit"});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(ovtest::Eventually([&] { return ovtest::Exists(f.editorDir / "ready"); }));
        const pid_t group = run.Pid();
        ::kill(run.Pid(), c.nSignal);
        EXPECT_EQ(run.Finish(), 128 + c.nSignal) << run.Output();
        // The tool ended only once its editor (the shell) had: no editor is
        // left on the terminal to write a copy nobody reads.
        const pid_t editor = std::stoi(f.Kept("pid", 1));
        errno = 0;
        EXPECT_EQ(::kill(editor, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        ::kill(-group, SIGKILL);  // the editor's sleep, which outlives it
        const std::string said = "Error: " + f.model.RcPath() + " :the run was ended by signal " +
                                 std::to_string(c.nSignal) + " while you edited; nothing was saved";
        const std::string out = run.Output();
        const std::size_t at = out.find(said);
        ASSERT_NE(at, std::string::npos) << out;
        const std::string rest = out.substr(at + said.size(), out.find('\n', at) - at - said.size());
        if (!c.bWritten) {
            EXPECT_EQ(rest, " !!");
            EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
        } else {
            // What the editor wrote, in a file of the runner's own beside
            // where the directory was; nothing else is left.
            const std::string kKept = "; your copy is kept in ";
            ASSERT_EQ(rest.rfind(kKept, 0), 0u) << rest;
            ASSERT_GE(rest.size(), kKept.size() + 3);
            const std::string kept = rest.substr(kKept.size(), rest.size() - kKept.size() - 3);
            EXPECT_EQ(rest.substr(rest.size() - 3), " !!");
            EXPECT_EQ(fs::path(kept).parent_path(), f.tmp.Path());
            EXPECT_EQ(f.InTmp(), std::vector<std::string>{fs::path(kept).filename()});
            struct stat st {};
            ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0600u);
            EXPECT_EQ(st.st_uid, ::geteuid());
            EXPECT_NE(ovtest::ReadFile(kept).find("\nMedia=Glossy\n"), std::string::npos);
        }
        EXPECT_EQ(f.model.ReadRc(), before);
        EXPECT_EQ(f.model.Leftovers(), std::vector<std::string>{});
        // The next ordinary run changes the file as ever.
        EXPECT_EQ(f.model.Run({"-md", "Inkjet"}).status, 0);
        EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Inkjet"}));
    }
}

TEST(Edit, WhatTheEditorLeftBesideTheCopyGoesWithIt) {
    EditFixture f;
    f.Step(1, std::string(kEditorLeftovers) + "\nsed -i 's/^Media=.*/Media=Glossy/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    // The copy stood in a directory of its own that only the runner could
    // enter.
    const std::string dir = fs::path(f.Kept("path", 1)).parent_path();
    EXPECT_EQ(fs::path(dir).parent_path(), f.tmp.Path());
    EXPECT_EQ(fs::path(dir).filename().string().rfind("ovprintconf_" + f.model.Name() + ".", 0), 0u) << dir;
}

// Another user, where TMPDIR is a directory every user may write (not
// sticky), tries to get at the copy while the runner's editor is open.
struct Intrusion {
    const char* name;
    const char* commands;  // as that user, on "$copy" (@RC@: the file's header)
    int status;            // of the run
    bool bSaved;           // the runner's edit is saved
};

const Intrusion kIntrusions[] = {
    // Their own settings renamed over the copy after the runner saved it.
    {"ReplaceTheCopy", "printf '@RC@\\nMedia=Glossy\\n' >\"$TMPDIR/theirs\" && mv -f \"$TMPDIR/theirs\" \"$copy\"", 0,
     true},
    {"ReadTheCopy", "cat \"$copy\"", 0, true},
    {"PlantAFileBesideIt", "touch \"${copy%/*}/planted\"", 0, true},
    // The copy's directory moved away and one of theirs put in its place:
    // the editor, given the name, then writes theirs, which is not read.
    {"ReplaceItsDirectory",
     "d=${copy%/*} && mv \"$d\" \"$TMPDIR/moved\" && mkdir -m 0777 \"$d\" && "
     "printf '@RC@\\nMedia=Glossy\\n' >\"$copy\" && chmod 0666 \"$copy\"",
     ERR_OPEN_FILE, false},
};

void PrintTo(const Intrusion& i, std::ostream* os) { *os << i.name; }

class EditIntrusion : public testing::TestWithParam<Intrusion> {};

TEST_P(EditIntrusion, NeverReachesWhatIsSaved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to act as another user";
    const Intrusion& intrusion = GetParam();
    EditFixture f;
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0777), 0);
    const std::string commands = ovtest::ReplaceAll(intrusion.commands, {{"@RC@", "[" + f.model.Name() + "]"}});
    // The runner's edit, then the other user's try (whether it worked is
    // kept), then the runner's editor saves again, as an editor does.
    f.Step(1,
           "sed -i 's/^Media=.*/Media=Inkjet/' \"$copy\"\n"
           "copy=\"$copy\" TMPDIR='" +
               f.tmp.Path() + "' setpriv --reuid=65534 --regid=65534 --clear-groups sh -c '" +
               ovtest::ReplaceAll(commands, {{"'", "'\\''"}}) +
               "' >/dev/null 2>&1 && echo >\"$dir/reached\"\n"
               "[ -f \"$copy\" ] && sed -i 's/^Brightness=.*/Brightness=3/' \"$copy\"\n"
               "exit 0");
    const std::string before = f.model.ReadRc();
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), intrusion.status) << run.Output();
    const bool bMoved = intrusion.status != 0;
    // Only moving the directory works, and it is told.
    EXPECT_EQ(ovtest::Exists(f.editorDir / "reached"), bMoved);
    if (intrusion.bSaved) {
        EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Inkjet", "Brightness=3"}));
    } else {
        EXPECT_EQ(f.model.ReadRc(), before);
        EXPECT_NE(run.Output().find("Error: " + f.Kept("path", 1) + " :cannot open file !!\n"), std::string::npos)
            << run.Output();
    }
    EXPECT_EQ(f.model.Leftovers(), std::vector<std::string>{});
    // Of the runner's, nothing is left in TMPDIR but its directory where the
    // other user moved it, emptied; what the other user made is theirs.
    std::vector<std::string> runners;
    for (const std::string& name : f.InTmp()) {
        struct stat st {};
        if (::lstat((f.tmp / name).c_str(), &st) == 0 && st.st_uid == ::geteuid()) runners.push_back(name);
    }
    EXPECT_EQ(runners, bMoved ? std::vector<std::string>{"moved"} : std::vector<std::string>{});
    if (bMoved) {
        EXPECT_EQ(ovtest::ListDir(f.tmp / "moved"), std::vector<std::string>{});
    }
    // The next ordinary run changes the file as ever.
    EXPECT_EQ(f.model.Run({"-md", "Glossy"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditIntrusion, testing::ValuesIn(kIntrusions),
                         [](const testing::TestParamInfo<Intrusion>& param) { return std::string(param.param.name); });

// A line longer than the reader reads whole is a finding, never content:
// the driver's reader would take a piece of it as a line of its own.
TEST(Edit, ALineLongerThanTheReaderReadsIsAFindingNeverContent) {
    struct Case {
        const char* name;
        std::string line;  // in place of "Media=Plain"
        bool bFinding;
    };
    const std::string x1022(1022, 'x');
    const Case cases[] = {
        {"a comment ending in a setting", "#" + x1022 + "Media=Glossy", true},
        {"two settings on one line", "Media=Glossy" + std::string(1011, ' ') + "Duplex=DuplexTumble", true},
        {"a comment ending in a valid line", "#" + x1022 + "PaperSource=Tray1", true},
        // 1,023 bytes: read whole, a comment like any other.
        {"a comment of 1,023 bytes", "#" + x1022, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditFixture f;
        ovtest::WriteFile(f.editorDir / "line", c.line + "\n");
        // The long line in place of Media's; the Media line after it, so that
        // nothing else is a finding.
        f.Step(1,
               "awk -v l=\"$(cat \"$dir/line\")\" '/^Media=/ { print l } { print }' \"$copy\" >\"$copy.new\" && "
               "cat \"$copy.new\" >\"$copy\" && rm \"$copy.new\" && cp \"$copy\" \"$dir/edited\"");
        const std::string before = f.model.ReadRc();
        TerminalRun run(f, {"--edit"});
        ASSERT_TRUE(run.Started());
        if (!c.bFinding) {
            EXPECT_EQ(run.Finish(), 0) << run.Output();
            EXPECT_EQ(f.model.ReadRc(), before);  // the comment goes; nothing changed
            EXPECT_EQ(f.Turns(), 1);
            continue;
        }
        ASSERT_TRUE(run.WaitFor("What now? (e)dit again, e(x)it without saving: ")) << run.Output();
        const int nLine = LineOf(ovtest::ReadFile(f.editorDir / "edited"), c.line.substr(0, 20));
        ASSERT_GT(nLine, 0);
        EXPECT_NE(run.Output().find("line " + std::to_string(nLine) + " is longer than 1,023 bytes\n"),
                  std::string::npos)
            << run.Output();
        // Only that: none of its content is read.
        EXPECT_EQ(run.Output().find("line " + std::to_string(nLine) + ": "), std::string::npos) << run.Output();
        EXPECT_EQ(f.model.ReadRc(), before);
        run.Type("x\n");
        EXPECT_EQ(run.Finish(), ERR_INVALID_OPTION) << run.Output();
        EXPECT_EQ(f.model.ReadRc(), before);
        EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    }
}

TEST(Edit, ManyFindingsShowTheFirstTwentyAndHowManyMore) {
    EditFixture f;
    f.Step(1, "i=0; while [ $i -lt 100 ]; do echo \"Nosuchkey$i=1\"; i=$((i + 1)); done >>\"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("What now? (e)dit again, e(x)it without saving: ")) << run.Output();
    const std::string out = run.Output();
    std::size_t nShown = 0;
    for (std::size_t at = 0; (at = out.find(":invalid option !!\n", at)) != std::string::npos; ++at) ++nShown;
    EXPECT_EQ(nShown, 20u) << out;
    EXPECT_NE(out.find("Error: Nosuchkey19=1 :invalid option !!\n... and 80 more findings\n"), std::string::npos)
        << out;
    run.Type("x\n");
    EXPECT_EQ(run.Finish(), ERR_INVALID_OPTION) << run.Output();
}

TEST(Edit, ADeletedLineIsShownAsTheDefaultItSets) {
    EditFixture f({"Media=Plain", "Brightness=5"});
    f.Step(1, "sed -i -e '/^Brightness=/d' -e 's/^PaperSource=.*/PaperSource=Tray1/' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_NE(
        run.Output().find("your edit set PaperSource=Tray1, Brightness=0 (its line deleted: back to its default)\n"),
        std::string::npos)
        << run.Output();
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Plain", "PaperSource=Tray1"}));
}

// Before the editor opens, what the save needs is checked, and a save that
// would be refused is refused then, as the update refuses it: nobody types
// an edit that is thrown away.
struct Unsavable {
    const char* name;
    mode_t dirMode;
    mode_t fileMode;
    uid_t owner;
    gid_t group;
    bool bNobody;  // run as nobody (by root) rather than as the runner, whose file it then is
    bool bLocked;  // another holds the file's lock
};

const Unsavable kUnsavable[] = {
    // The driver's directory, which only root may write.
    {"DirectoryNotWritable", 0755, 0666, 0, 0, true, false},
    // nobody's file of group lp: nobody's save would give lp's reading to
    // nobody's own group.
    {"AccessRuleRefuses", 0777, 0640, 65534, 7, true, false},
    // Root's file in a sticky directory: only root and the directory's
    // owner may replace it.
    {"StickyDirectory", 01777, 0666, 0, 0, true, false},
    {"LockHeld", 0755, 0666, 0, 0, false, true},
};

void PrintTo(const Unsavable& u, std::ostream* os) { *os << u.name; }

class EditUnsavable : public testing::TestWithParam<Unsavable> {};

TEST_P(EditUnsavable, IsRefusedBeforeTheEditorOpens) {
    const Unsavable& u = GetParam();
    EditFixture f;
    if (u.bNobody && (::geteuid() != 0 || !ovtest::NobodyReaches(f.model)))
        GTEST_SKIP() << "needs root and a build tree nobody reaches";
    // The editor and TMPDIR open to nobody, so that only the check can
    // keep the editor from running.
    ASSERT_EQ(::chmod(f.editorDir.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(f.tmp.Path().c_str(), 0777), 0);
    const std::string dir = f.model.Scratch() / "dir";
    ASSERT_EQ(::mkdir(dir.c_str(), u.dirMode), 0);
    ASSERT_EQ(::chmod(dir.c_str(), u.dirMode), 0);
    const std::string rc = dir + "/rc";
    ovtest::WriteFile(rc, ovtest::DefaultRc(f.model.Name()));
    ASSERT_EQ(::chmod(rc.c_str(), u.fileMode), 0);
    // A row run as the runner (any user) is about the runner's own file.
    ASSERT_EQ(::chown(rc.c_str(), u.bNobody ? u.owner : ::geteuid(), u.bNobody ? u.group : ::getegid()), 0);
    f.Step(1, "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"");
    const ino_t inode = ovtest::InodeOf(rc);
    const std::function<void()> become = u.bNobody ? std::function<void()>(ovtest::BecomeNobody) : nullptr;
    const ov::UniqueFd lock(u.bLocked ? ::open(rc.c_str(), O_RDONLY | O_CLOEXEC) : -1);
    if (u.bLocked) {
        ASSERT_EQ(::flock(lock.Get(), LOCK_EX), 0);
    }
    // What the update says, hints and all.
    const ovtest::RunResult update = f.model.Run({"--hints", "-md", "Glossy", "-rcfile", rc}, {.inChild = become});
    ASSERT_NE(update.status, 0);
    TerminalRun run(f, {"--edit", "-rcfile", rc}, {}, become);
    ASSERT_TRUE(run.Started());
    // Refused, the run ends without a question; one asked after an edit
    // (as the save is refused) is answered, so that the run ends.
    if (run.WaitFor("What now?")) {
        ADD_FAILURE() << "asked after the edit: " << run.Output();
        run.Type("x\n");
    }
    EXPECT_EQ(run.Finish(), update.status) << run.Output();
    EXPECT_NE(run.Output().find(update.err), std::string::npos) << run.Output() << "\nthe update:\n" << update.err;
    EXPECT_EQ(f.Turns(), 0);
    EXPECT_EQ(ovtest::ReadFile(rc), ovtest::DefaultRc(f.model.Name()));
    EXPECT_EQ(ovtest::InodeOf(rc), inode);
    EXPECT_EQ(ovtest::ListDir(dir), std::vector<std::string>{"rc"});
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kinds, EditUnsavable, testing::ValuesIn(kUnsavable),
                         [](const testing::TestParamInfo<Unsavable>& param) { return std::string(param.param.name); });

TEST(Edit, ACopyThatOnlyLostItsCommentsIsNoChange) {
    // A file not in the normalised form stays so: nothing is written.
    EditFixture f;
    const std::string text = "# kept by hand\n[" + f.model.Name() + "]\nMedia=Inkjet\nBrightness = 3\n";
    f.model.WriteRc(text);
    const ino_t inode = ovtest::InodeOf(f.model.RcPath());
    f.Step(1, "sed -i '/^#/d' \"$copy\"");
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), text);
    EXPECT_EQ(ovtest::InodeOf(f.model.RcPath()), inode);
    EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
}

TEST(Edit, AnEmptiedCopyIsNoSettingsFile) {
    EditFixture f;
    f.Step(1, ": >\"$copy\"");
    const std::string before = f.model.ReadRc();
    TerminalRun run(f, {"--edit"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitFor("line 1: Error: invalid printer name at rc-file !!")) << run.Output();
    run.Type("x\n");
    EXPECT_EQ(run.Finish(), 5) << run.Output();
    EXPECT_EQ(f.model.ReadRc(), before);
}

TEST(Edit, AnEditorThatFailsChangesNothing) {
    struct Case {
        std::string editor;
        std::string message;
    };
    const Case cases[] = {
        {"false", "Error: false :the editor ended with status 1; nothing was saved !!"},
        {"/nonexistent/editor", "Error: /nonexistent/editor :cannot start the editor !!"},
        {"exit 4;", "Error: exit 4; :the editor ended with status 4; nothing was saved !!"},
    };
    for (const Case& c : cases) {
        EditFixture f;
        const std::string before = f.model.ReadRc();
        TerminalRun run(f, {"--edit"}, {{"VISUAL", c.editor}});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Finish(), ov::kExitEditorFailed) << c.editor << ": " << run.Output();
        EXPECT_NE(run.Output().find(c.message + "\n"), std::string::npos) << run.Output();
        EXPECT_EQ(f.model.ReadRc(), before);
        EXPECT_EQ(f.InTmp(), std::vector<std::string>{});
    }
}

// Without VISUAL or EDITOR (or with them empty): sensible-editor where
// PATH has it, else vi.
TEST(Edit, WithoutAnEditorNamedTakesSensibleEditorElseVi) {
    for (const char* pszFound : {"sensible-editor", "vi"}) {
        EditFixture f;
        ovtest::ScopedTempDir path;
        fs::create_symlink(f.editor, path / pszFound);
        if (std::string(pszFound) == "sensible-editor") fs::create_symlink(f.editor, path / "vi");
        f.Step(1, "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"");
        TerminalRun run(f, {"--edit"}, {{"EDITOR", ""}, {"PATH", path.Path()}});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Finish(), 0) << run.Output();
        EXPECT_EQ(f.Kept("name", 1), pszFound);
        EXPECT_EQ(f.Kept("args", 1), f.Kept("path", 1));
        EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
    }
}

TEST(Edit, VisualComesFirstAndRunsAsACommandLine) {
    EditFixture f;
    f.Step(1, "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"");
    // A value with arguments is a shell command line; the copy comes last.
    TerminalRun run(f, {"--edit"}, {{"VISUAL", "'" + f.editor + "' +1 --flag"}, {"EDITOR", "/nonexistent/editor"}});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_EQ(f.Kept("args", 1), "+1 --flag " + f.Kept("path", 1));
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
}

TEST(Edit, DryRunAndReportMeanWhatTheyMeanForAnUpdate) {
    EditFixture f;
    f.Step(1, "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"");
    const std::string before = f.model.ReadRc();
    {
        TerminalRun run(f, {"--dry-run", "--edit"});
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.Finish(), 0) << run.Output();
        EXPECT_NE(run.Output().find("Media: Plain -> Glossy\n"), std::string::npos) << run.Output();
        EXPECT_EQ(f.model.ReadRc(), before);
    }
    ::unlink((f.editorDir / "turns").c_str());
    TerminalRun run(f, {"--report", "--edit", "-rcfile", f.model.RcPath()});
    ASSERT_TRUE(run.Started());
    EXPECT_EQ(run.Finish(), 0) << run.Output();
    EXPECT_NE(run.Output().find(R"("changes":[{"option":"-md","key":"Media","before":"Plain","after":"Glossy"}])"),
              std::string::npos)
        << run.Output();
    EXPECT_EQ(f.model.ReadRc(), ovtest::DefaultRc(f.model.Name(), {"Media=Glossy"}));
}

}  // namespace
