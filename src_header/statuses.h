// The statuses a run ends with and the message of each: the one table. The
// module's codes 1 to 12 are written by ReportError; 13 and above are the
// tool's own, for which ReportError writes nothing (other programs rely on
// that), and a few steps of the tool say a status in words of their own.
// The README's table of exit statuses, the man page's EXIT STATUS and the
// collection's module_utils are tested against this table.
#ifndef OVPRINTCONF_STATUSES_H
#define OVPRINTCONF_STATUSES_H

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"

namespace ov {

// The tool's own statuses, above the module's codes.
enum : int {
    // Another run kept the settings file locked longer than a run waits;
    // after --edit also: the file changed while it was edited.
    kExitSettingsBusy = 13,
    // Saved, but the report --report asked for could not be written
    // (standard output closed or full): the change stands, and a second run
    // reports nothing to change.
    kExitReportLost = 14,
    // --edit's editor could not be started, or ended otherwise than with
    // status 0: nothing was changed.
    kExitEditorFailed = 15,
};

// The settings file at path held by another run, or a lease, for the
// whole wait.
inline Failure BusyFailure(std::string path) {
    return Failed(kExitSettingsBusy, Step::kBusy).Of(File::kSettings).About(std::move(path));
}

// One message of a status. The fields in the order a row reads; a few
// rows, so their padding is of no matter.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct StatusMessage {
    int nStatus;
    // The message at this step only; kNone: at every step without a row of
    // its own.
    Step step;
    // The text after "Error: <subject>"; null when it never shows one.
    // "%s", at most once, stands for the failure's detail.
    const char* pszAfterSubject;
    // The whole message without a subject; null when it writes nothing.
    const char* pszPlain;
    bool bToStdout = false;  // "No printer!" alone goes to standard output
};

// What a status means, as the README's table says it; empty for a code the
// tool never ends with (it belongs to the driver's other programs).
struct StatusMeaning {
    int nStatus;
    std::string_view meaning;
};

std::span<const StatusMessage> StatusMessages();
std::span<const StatusMeaning> StatusMeanings();

// The row of status at step: the step's own, else the status's; null for
// a status without one (it writes nothing).
const StatusMessage* FindStatusMessage(int nStatus, Step step) noexcept;

// The message of failure: its row's text with the subject and detail, or
// empty when it writes nothing.
std::string MessageOf(const Failure& failure);

// Writes the message of failure where its row says, in one write, so that
// it is never interleaved with another's; a message without a subject
// allocates nothing, so that running out of memory can still be said.
// Output errors are ignored: there is nowhere left to report them.
void WriteMessageOf(const Failure& failure);

}  // namespace ov

#endif  // OVPRINTCONF_STATUSES_H
