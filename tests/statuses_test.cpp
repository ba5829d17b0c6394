// The table of statuses is the one home of the statuses and their
// meanings: the README's table, the man page's EXIT STATUS and the
// collection are held to it here, and every message of the table is one
// the tool writes as the table says.
#include "src_header/statuses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace {

std::string Source(const std::string& path) { return ovtest::ReadFile(std::string(OV_SOURCE_DIR) + "/" + path); }

// The part of text from the line that starts with from up to the next
// line that starts with until.
std::string Section(const std::string& text, const std::string& from, const std::string& until) {
    const std::size_t nStart = text.find("\n" + from);
    EXPECT_NE(nStart, std::string::npos) << from;
    if (nStart == std::string::npos) return {};
    const std::size_t nEnd = text.find("\n" + until, nStart + 1);
    return text.substr(nStart, nEnd == std::string::npos ? std::string::npos : nEnd - nStart);
}

// The statuses the tool ends with, and what each means.
std::map<int, std::string> TableMeanings() {
    std::map<int, std::string> meanings;
    for (const ov::StatusMeaning& row : ov::StatusMeanings()) {
        if (!row.meaning.empty()) meanings[row.nStatus] = std::string(row.meaning);
    }
    return meanings;
}

TEST(Statuses, TheReadmeTableIsTheTable) {
    const std::string table = Section(Source("README.md"), "## Exit status", "## ");
    std::map<int, std::string> readme;
    const std::regex row(R"(^\| (\d+) \| (.*) \|$)");
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, row)) readme[std::stoi(m[1])] = m[2];
    }
    EXPECT_EQ(readme, TableMeanings());
}

// The man page's entry of each status, as plain text: fonts and escapes
// gone, lines joined.
std::map<int, std::string> ManPageEntries() {
    const std::string section = Section(Source("man/ovprintconf.1.in"), ".SH \"EXIT STATUS\"", ".SH ");
    std::map<int, std::string> entries;
    int nStatus = -1;
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (static const std::regex status(R"(^\.B (\d+)$)"); std::regex_match(line, m, status)) {
            nStatus = std::stoi(m[1]);
            entries[nStatus];
            continue;
        }
        if (line.starts_with(".PP")) nStatus = -1;  // the notes after the list
        if (nStatus < 0 || line == ".TP" || line.starts_with(".TP ")) continue;
        if (line.starts_with(".B ") || line.starts_with(".BR ")) line = line.substr(line.find(' ') + 1);
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        entries[nStatus] += line + ' ';
    }
    return entries;
}

TEST(Statuses, TheManPageNamesEveryStatusWithEveryMessageOfIt) {
    const std::map<int, std::string> entries = ManPageEntries();
    std::set<int> documented;
    for (const auto& [nStatus, text] : entries) documented.insert(nStatus);
    std::set<int> tabled;
    for (const auto& [nStatus, meaning] : TableMeanings()) tabled.insert(nStatus);
    EXPECT_EQ(documented, tabled);
    for (const ov::StatusMessage& message : ov::StatusMessages()) {
        // A code of the driver's other programs, or a notice said before the
        // run ends by a signal (no status).
        if (message.nStatus == 0 || !entries.contains(message.nStatus)) continue;
        const std::string& entry = entries.at(message.nStatus);
        SCOPED_TRACE(entry);
        // The fixed words of the message, each part around the detail.
        std::string text = message.pszAfterSubject != nullptr ? message.pszAfterSubject : message.pszPlain;
        text = std::regex_replace(text, std::regex(R"(^ ?:? ?|^Error: | !!\n$|\n$)"), "");
        std::size_t nAt = 0;
        std::istringstream parts(std::regex_replace(text, std::regex("%s"), "\n"));
        for (std::string part; std::getline(parts, part);) {
            const std::size_t nFound = entry.find(part, nAt);
            EXPECT_NE(nFound, std::string::npos) << message.nStatus << ": " << part;
            if (nFound != std::string::npos) nAt = nFound + part.size();
        }
    }
}

// The collection tells a lost report from a failure by its status.
TEST(Statuses, TheCollectionKnowsTheStatusOfALostReport) {
    const std::string utils =
        Source("ansible/ansible_collections/ovprintconf/printer/plugins/module_utils/ovprintconf.py");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(utils, m, std::regex(R"(\nREPORT_LOST = (\d+)\n)")));
    EXPECT_EQ(std::stoi(m[1]), ov::kExitReportLost);
}

// Each row as the tool writes it: subject, detail, and the codes that
// never show a subject.
TEST(Statuses, EachMessageIsWrittenAsItsRowSays) {
    struct Case {
        ov::Failure failure;
        std::string message;
    };
    const Case cases[] = {
        {ov::Failed(1, ov::Step::kOpen).About("/x/rc.old"), "Error: /x/rc.old :cannot open file !!\n"},
        {ov::Failed(1, ov::Step::kProgramName), "No printer!\n"},
        {ov::Failed(2, ov::Step::kMisuse), "Error: invalid option !!\n"},
        {ov::Failed(2, ov::Step::kName).About(""), "Error:  :invalid option !!\n"},
        {ov::Failed(5, ov::Step::kHeader).About("/x/rc"), "Error: invalid printer name at rc-file !!\n"},
        {ov::Failed(8, ov::Step::kProgramName).About("m"), "Error: m: this model is not supported !!\n"},
        {ov::Failed(9, ov::Step::kNoMemory), "Error: memory allocation failed !!\n"},
        {ov::BusyFailure("/x/rc"), "Error: /x/rc :settings file is locked by another run !!\n"},
        {ov::Failed(13, ov::Step::kEditChanged).About("/x/rc"),
         "Error: /x/rc :was changed by another program while you edited; nothing was saved !!\n"},
        {ov::Failed(14, ov::Step::kReportLost).About("/x/rc"),
         "Error: /x/rc :changed, but the report could not be written !!\n"},
        {ov::Failed(15, ov::Step::kEditorStart).About("vi"), "Error: vi :cannot start the editor !!\n"},
        {ov::Failed(15, ov::Step::kEditorEnd).About("vi").With("status 3"),
         "Error: vi :the editor ended with status 3; nothing was saved !!\n"},
        {ov::Failed(13, ov::Step::kTold), ""},
        {ov::Failed(0, ov::Step::kEditSignalled).About("/x/rc").With("15 while you edited; nothing was saved"),
         "Error: /x/rc :the run was ended by signal 15 while you edited; nothing was saved !!\n"},
        {ov::Failed(16, ov::Step::kNone), ""},
        {ov::Failure(), ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ov::MessageOf(c.failure), c.message) << c.message;
        if (c.failure.step == ov::Step::kProgramName && c.failure.nCode == 1) continue;  // standard output
        EXPECT_EQ(ovtest::CaptureStderr([&] { ov::WriteMessageOf(c.failure); }), c.message);
    }
}

}  // namespace
