// --report: what an update or --reset changed (or would), as one JSON
// document decided under the lock, for programs such as the Ansible modules.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "src_header/ovfiletool.h"
#include "tests/support/test_support.h"

namespace {

using nlohmann::json;
using ovtest::DefaultRc;
using ovtest::RunResult;
using ovtest::ScratchModel;

// Runs the tool with --report on a scratch model and holds the JSON it prints against the settings
// file on disk. Each test writes a starting file, then goes through Report, which expects success
// and parses the output, or calls the model directly where a run may fail. ChangeOf picks one key
// out of the parsed list. File text shows what was saved, and the inode shows whether the file was
// replaced at all.
class ChangeReport : public ::testing::Test {
protected:
    void SetUp() override { model.WriteFunc(ovtest::SmallFunc()); }

    // The report of a run that must succeed.
    json Report(const std::vector<std::string>& args) const {
        const RunResult r = model.Run(args);
        // EXPECT rather than ASSERT, which cannot be used in a function returning a value. After a
        // failed run the parse still happens, and output that is not JSON throws, which gtest
        // reports as a failure too.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return json::parse(r.out);
    }

    // Must stay declared before odd, whose initialiser calls model.Name(): members are initialised
    // in declaration order.
    ScratchModel model;
    // A comment, a value the model does not know, a number with a tail and
    // most keys missing: everything a save changes besides the pair.
    const std::string odd = "[" + model.Name() + "]\n# kept by hand\nMedia=Folio\nBrightness=12abc\n";
};

// The change of one key in a report, or null.
json ChangeOf(const json& report, const std::string& key) {
    for (const json& change : report["changes"]) {
        if (change["key"] == key) return change;
    }
    // Indexing this null by a key gives null again instead of failing, so a key without a change
    // reads as null before and after.
    return nullptr;
}

TEST_F(ChangeReport, TellsEveryLineTheSaveChangesAndTheWholeText) {
    model.WriteRc(odd);
    const json report = Report({"--report", "-md", "Inkjet"});
    const std::string written = model.ReadRc();
    // Brightness=12abc is saved as 12: the leading digits stay and the tail goes.
    EXPECT_EQ(written, DefaultRc(model.Name(), {"Media=Inkjet", "Brightness=12"}));
    EXPECT_EQ(report["settings_file"], model.RcPath());
    EXPECT_EQ(report["dry_run"], false);
    EXPECT_EQ(report["changed"], true);
    EXPECT_EQ(report["before"], odd);
    EXPECT_EQ(report["after"], written);
    EXPECT_EQ(ChangeOf(report, "Media"),
              (json{{"option", "-md"}, {"key", "Media"}, {"before", "Folio"}, {"after", "Inkjet"}}));
    // The report quotes the file's own text here, not the number read from it.
    EXPECT_EQ(ChangeOf(report, "Brightness")["before"], "12abc");
    EXPECT_EQ(ChangeOf(report, "Brightness")["after"], "12");
    EXPECT_EQ(ChangeOf(report, "Duplex")["before"], nullptr);  // the file lacked it
    // Keys the file lacked count as changes as well, so every parameter has an entry.
    EXPECT_EQ(report["changes"].size(), std::size_t{RC_PARAM_COUNT});
}

TEST_F(ChangeReport, DryRunTellsWhatTheRunWouldWriteAndWritesNothing) {
    model.WriteRc(odd);
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    // The flags in either order.
    for (const std::vector<std::string>& flags :
         {std::vector<std::string>{"--report", "--dry-run"}, std::vector<std::string>{"--dry-run", "--report"}}) {
        std::vector<std::string> args = flags;
        args.insert(args.end(), {"-md", "Inkjet"});
        const json report = Report(args);
        EXPECT_EQ(report["dry_run"], true);
        EXPECT_EQ(report["changed"], true);
        EXPECT_EQ(report["before"], odd);
        EXPECT_EQ(model.ReadRc(), odd);
        // A file renamed into place would have another inode, so this also catches a replacement.
        EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
    }
    // The dry runs left odd in place, so this run and the real one after it start from the same
    // file and must arrive at the same text.
    const std::string wouldWrite = Report({"--report", "--dry-run", "-md", "Inkjet"})["after"];
    (void)Report({"--report", "-md", "Inkjet"});
    EXPECT_EQ(model.ReadRc(), wouldWrite);
}

TEST_F(ChangeReport, BytesThatStayTheSameAreNeitherAChangeNorWritten) {
    model.WriteRc(DefaultRc(model.Name(), {"Media=Inkjet"}));
    // The text would be the same after a needless save, so only the inode can show that none took
    // place.
    const ino_t inode = ovtest::InodeOf(model.RcPath());
    const json report = Report({"--report", "-md", "Inkjet"});
    EXPECT_EQ(report["changed"], false);
    EXPECT_EQ(report["changes"], json::array());
    EXPECT_EQ(report["before"], report["after"]);
    EXPECT_EQ(ovtest::InodeOf(model.RcPath()), inode);
    // A value in force that the file states otherwise is a change.
    model.WriteRc(DefaultRc(model.Name(), {"Media=Inkjet"}) + "Media=Folio\n");
    // The file now holds Media twice, Inkjet and then Folio. Asking for Inkjet still counts as a
    // change, with the last line's value as the one before.
    const json stated = Report({"--report", "-md", "Inkjet"});
    EXPECT_EQ(stated["changed"], true);
    EXPECT_EQ(ChangeOf(stated, "Media")["before"], "Folio");
}

TEST_F(ChangeReport, ResetReportsToo) {
    model.WriteRc(DefaultRc(model.Name(), {"Media=Inkjet", "Brightness=5"}));
    const json report = Report({"--report", "--reset", "-brit"});
    // Comparing the whole array also proves that nothing but Brightness was reset; Media stays
    // Inkjet.
    EXPECT_EQ(report["changes"],
              (json::array({{{"option", "-brit"}, {"key", "Brightness"}, {"before", "5"}, {"after", "0"}}})));
    EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=Inkjet"}));
}

TEST_F(ChangeReport, RefusalsKeepTheirLineAndStatusAndPrintNoReport) {
    model.WriteRc(odd);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string line;
    };
    // Bogus ends 2 as an invalid option, PlainDuplex 11 as a prohibited one, and 80 ends 12 as out
    // of range. In the last case the second --report is no longer a flag but pairs up with -md,
    // which leaves Inkjet without a partner.
    for (const Case& c : {Case{{"--report", "-md", "Bogus"}, 2, "Error: -md Bogus :invalid option !!\n"},
                          Case{{"--report", "--dry-run", "-md", "PlainDuplex"},
                               11,
                               "Error: -md PlainDuplex :prohibited item is selected !!\n"},
                          Case{{"--report", "-brit", "80"}, 12, "Error: -brit 80 :out of setting range !!\n"},
                          Case{{"--report", "--report", "-md", "Inkjet"}, 2, "Error: invalid option !!\n"}}) {
        const RunResult r = model.Run(c.args);
        // The second argument differs in all four cases, so it is enough to tell which one failed.
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.err, c.line);
        EXPECT_EQ(r.out, "");
        // Any save would rewrite odd, with its comment and 12abc, so even one that set no new
        // value would show here.
        EXPECT_EQ(model.ReadRc(), odd);
    }
}

TEST_F(ChangeReport, OfManyRunsMakingOneChangeExactlyOneReportsIt) {
    model.WriteRc(DefaultRc(model.Name()));
    model.UsePatientTool();
    for (int round = 0; round < 3; ++round) {
        // The rounds go Glossy, Plain, Glossy, so each asks for a value other than the one the
        // round before left, and there is one change to make.
        const std::string media = round % 2 == 0 ? "Glossy" : "Plain";
        // Each child prints its report into a pipe of its own; they all
        // start before any is waited for.
        constexpr int kRuns = 12;
        std::vector<std::pair<pid_t, int>> children;
        for (int i = 0; i < kRuns; ++i) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(fds[0]);
                const RunResult r = model.Run({"--report", "-md", media});
                // A failed check in the child would not reach the parent's test result, so the
                // child sends a word the parent can recognise.
                const std::string out = r.status == 0 ? r.out : "failed";
                (void)!::write(fds[1], out.data(), out.size());
                // Leaves without running destructors or exit handlers, which would act on state
                // the parent still uses.
                _exit(0);
            }
            ::close(fds[1]);
            children.emplace_back(pid, fds[0]);
        }
        int changed = 0;
        for (const auto& [pid, fd] : children) {
            std::string out;
            char buf[4096];
            // Reads to the end before waiting: a child whose report overfilled the pipe would
            // block in write and never exit. The end comes only because the parent closed its own
            // copy of the write end.
            for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
            ::close(fd);
            ovtest::WaitFor(pid);
            // Stops before the parse, which would throw on this word.
            ASSERT_NE(out, "failed");
            const json report = json::parse(out);
            if (report["changed"] == true) {
                ++changed;
                EXPECT_EQ(ChangeOf(report, "Media")["after"], media);
            }
        }
        // The first run to get the lock makes the change, and the other 11 find the value already
        // there. A report decided before taking the lock could let several runs claim it.
        EXPECT_EQ(changed, 1) << "round " << round;
        EXPECT_EQ(model.ReadRc(), DefaultRc(model.Name(), {"Media=" + media}));
    }
}

}  // namespace
