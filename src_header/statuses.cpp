// The table of statuses and messages, and the one writer of an error line.
#include "src_header/statuses.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

namespace ov {
namespace {

// Codes 3, 4, 5, 9 and 10 never show a subject; 7 and 8 put the colon
// right after it. A status's rows for single steps come before its row for
// every step.
constexpr StatusMessage kMessages[] = {
    // No status: the run ends by the signal, once this is said.
    {0, Step::kEditSignalled, " :the run was ended by signal %s !!\n", nullptr},
    {1, Step::kProgramName, nullptr, "No printer!\n", true},
    {1, Step::kNone, " :cannot open file !!\n", "Error: cannot open file !!\n"},
    {2, Step::kEditTerminal, " :needs a terminal on standard input and output !!\n", nullptr},
    {2, Step::kNone, " :invalid option !!\n", "Error: invalid option !!\n"},
    {3, Step::kNone, nullptr, "Error: exception handling !!\n"},
    {4, Step::kNone, nullptr, "Error: section not found !!\n"},
    {5, Step::kNone, nullptr, "Error: invalid printer name at rc-file !!\n"},
    {6, Step::kNone, " :invalid format found in paperinf !!\n", "Error: invalid format found in paperinf !!\n"},
    {7, Step::kNone, ": paper info not found in paperinf !!\n", "Error: paper info not found in paperinf !!\n"},
    {8, Step::kNone, ": this model is not supported !!\n", "Error: this model is not supported !!\n"},
    {9, Step::kNone, nullptr, "Error: memory allocation failed !!\n"},
    {10, Step::kNone, nullptr, "Error: error occurred at print phase !!\n"},
    {11, Step::kNone, " :prohibited item is selected !!\n", "Error: prohibited item is selected !!\n"},
    {12, Step::kNone, " :out of setting range !!\n", "Error: out of setting range !!\n"},
    {kExitSettingsBusy, Step::kEditChanged, " :was changed by another program while you edited; nothing was saved !!\n",
     nullptr},
    {kExitSettingsBusy, Step::kNone, " :settings file is locked by another run !!\n", nullptr},
    {kExitReportLost, Step::kNone, " :changed, but the report could not be written !!\n", nullptr},
    {kExitEditorFailed, Step::kEditorStart, " :cannot start the editor !!\n", nullptr},
    {kExitEditorFailed, Step::kNone, " :the editor ended with %s; nothing was saved !!\n", nullptr},
};

// A row's position is its status: 0 to 15 with no gap, as the two assertions below require. A new
// status therefore goes in at the end, in the same change as its constant.
constexpr StatusMeaning kMeanings[] = {
    {0, "success"},
    {1, "program name without `ovprintconf_` (\"No printer!\"), or a file cannot be opened, read or written"},
    {2, "option without value, unknown option, or a value that names no choice"},
    {3, {}},
    {4, {}},
    {5, "malformed settings file header"},
    {6, {}},
    {7, {}},
    {8, "model name longer than 31 characters"},
    {9, "memory ran out; nothing was changed"},
    {10, {}},
    {11, "choice not permitted by the capability file"},
    {12, "number outside the permitted range"},
    {kExitSettingsBusy,
     "another run held the settings file for longer than the lock wait; after `--edit` also: "
     "another program changed it while you edited, and nothing was saved"},
    {kExitReportLost, "`--report` only: the change was saved, but its report could not be written"},
    {kExitEditorFailed, "`--edit` only: the editor could not be started or failed; nothing was saved"},
};

// Compares each row's status with its index, so a gap, a duplicate or a swapped pair fails the
// build: after rows 0 and 1, a row for 3 sits at index 2 and gives false. Rows missing at the end
// go unnoticed here; the size assertion below catches those.
constexpr bool EveryStatusOnce() {
    for (std::size_t i = 0; i < std::size(kMeanings); ++i) {
        if (kMeanings[i].nStatus != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(EveryStatusOnce(), "one meaning for every status from 0 on, in order");
// Statuses count from 0, so a last status of 15 needs 16 rows. A status added above
// kExitEditorFailed has to move this bound and the one in EveryStatusHasItsMessage.
static_assert(std::size(kMeanings) == kExitEditorFailed + 1, "a meaning for every status the tool has");

// Starts at 1 because 0, success, has a message only at kEditSignalled. Only kNone rows count: if
// status 2 kept just its kEditTerminal row, FindStatusMessage would give null at its other steps
// and the error would pass in silence.
constexpr bool EveryStatusHasItsMessage() {
    for (int nStatus = 1; nStatus <= kExitEditorFailed; ++nStatus) {
        bool bFound = false;
        for (const StatusMessage& row : kMessages)
            bFound = bFound || (row.nStatus == nStatus && row.step == Step::kNone);
        if (!bFound) return false;
    }
    return true;
}
static_assert(EveryStatusHasItsMessage(), "a message for every status at every step");

}  // namespace

// The spans view static arrays, so they stay valid for the whole run. A status can turn up in
// several rows here, as 1 does.
std::span<const StatusMessage> StatusMessages() { return kMessages; }
std::span<const StatusMeaning> StatusMeanings() { return kMeanings; }

const StatusMessage* FindStatusMessage(int nStatus, Step step) noexcept {
    // Must come before the search, where the status's kNone row would match and the message would
    // be written after all.
    if (step == Step::kTold) return nullptr;  // the user was told, and answered
    // The first match wins, which is why the order of kMessages matters. Status 13 at kEditChanged
    // stops at its own row, and at kBusy passes on to the kNone row; were the kNone row first, the
    // other could never be reached. Status 0 at kNone matches nothing.
    const auto* pRow = std::find_if(std::begin(kMessages), std::end(kMessages), [&](const StatusMessage& row) {
        return row.nStatus == nStatus && (row.step == step || row.step == Step::kNone);
    });
    return pRow == std::end(kMessages) ? nullptr : pRow;
}

std::string MessageOf(const Failure& failure) {
    const StatusMessage* pRow = FindStatusMessage(failure.nCode, failure.step);
    if (pRow == nullptr) return {};
    // A null pszPlain has to become "", since a std::string may not be built from a null pointer.
    // Status 14 without a subject takes this way; status 3 ignores its subject and gives its plain
    // text.
    if (!failure.subject || pRow->pszAfterSubject == nullptr) return pRow->pszPlain == nullptr ? "" : pRow->pszPlain;
    std::string text = "Error: ";
    text += *failure.subject;
    const std::string_view after = pRow->pszAfterSubject;
    // Replaced by hand, not through printf, so a percent sign in the subject or detail stays as it
    // is. With subject "vi" and detail "status 1", status 15 reads "Error: vi :the editor ended
    // with status 1; nothing was saved !!".
    const std::size_t nDetail = after.find("%s");
    if (nDetail == std::string_view::npos) {
        text += after;
        return text;
    }
    ((text += after.substr(0, nDetail)) += failure.detail) += after.substr(nDetail + 2);
    return text;
}

void WriteMessageOf(const Failure& failure) {
    // Looked up here as well as in MessageOf, because the stream is known only from the row.
    const StatusMessage* pRow = FindStatusMessage(failure.nCode, failure.step);
    if (pRow == nullptr) return;
    FILE* pOut = pRow->bToStdout ? stdout : stderr;
    // The same test as in MessageOf, and the two must stay alike. Going through MessageOf would
    // build a std::string, which could fail just when status 9 has to be told.
    if (!failure.subject || pRow->pszAfterSubject == nullptr) {
        if (pRow->pszPlain != nullptr)
            (void)std::fputs(pRow->pszPlain, pOut);  // nowhere left to report a failing stream
        return;
    }
    const std::string text = MessageOf(failure);
    (void)std::fwrite(text.data(), 1, text.size(), pOut);  // as above
}

}  // namespace ov
