// --edit end to end: the tool on a pseudo-terminal, as a person runs it,
// with an editor that is a small script doing one scripted step per turn.
#include "tool/edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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
    TerminalRun(const EditFixture& f, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {})
        : Terminal(Words(f, args), [&] {
              ::unsetenv("VISUAL");
              ::setenv("EDITOR", f.editor.c_str(), 1);
              ::setenv("TMPDIR", f.tmp.Path().c_str(), 1);
              for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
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

TEST(Edit, ACtrlCInTheEditorLeavesNoCopy) {
    EditFixture f;
    f.Step(1, "sed -i 's/^Media=.*/Media=Glossy/' \"$copy\"\necho >\"$dir/ready\"\nsleep 120");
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

TEST(Edit, ASignalToTheToolWhileTheEditorRunsLeavesNoCopy) {
    for (const int nSignal : {SIGTERM, SIGHUP}) {
        EditFixture f;
        f.Step(1, "echo >\"$dir/ready\"\nsleep 120");
        const std::string before = f.model.ReadRc();
        TerminalRun run(f, {"--edit"});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(ovtest::Eventually([&] { return ovtest::Exists(f.editorDir / "ready"); }));
        // The tool leads the terminal's session and its process group; the
        // editor, in that group, outlives it.
        const pid_t group = run.Pid();
        ::kill(run.Pid(), nSignal);
        EXPECT_EQ(run.Finish(), 128 + nSignal) << run.Output();
        ::kill(-group, SIGKILL);
        EXPECT_EQ(f.InTmp(), std::vector<std::string>{}) << nSignal;
        EXPECT_EQ(f.model.ReadRc(), before);
        EXPECT_EQ(f.model.Run({"--get", "-md"}).out, "Plain\n");
    }
}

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
