// What failed: the one record every step of the tool, and every module
// operation beneath it, hands back. It says the status to end with, what
// the message names, the system's reason as the failing call left it, and
// the step that failed. The step reports nothing; the tool reports the
// record once, its message from the status table (statuses.h) and its hint
// from the step and the reason, so that nothing is opened a second time to
// guess a reason.
//
// The functions of the C interface (ovfiletool.h) keep their integer
// results: they report the code with ReportError and return it.
#ifndef OVPRINTCONF_FAILURE_H
#define OVPRINTCONF_FAILURE_H

#include <optional>
#include <string>
#include <utility>

#include "src_header/ovfiletool.h"

namespace ov {

// Where a run stopped: a step on a file, or a step of the tool.
enum class Step : unsigned char {
    kNone,
    // On a file.
    kOpen,     // opening it as a regular file
    kRead,     // reading it
    kHeader,   // a settings file without a header it can be read by
    kLock,     // locking it
    kScratch,  // making the new file beside it
    kWrite,    // writing, attributes, syncing or closing the new file
    kAccess,   // the owner and group the new file could have would change someone's access
    kRename,   // the look before the rename, or the rename itself
    // Of the tool.
    kProgramName,    // argument 0 names no model, or too long a one
    kMisuse,         // a command line of the wrong shape
    kPair,           // an update's pair refused
    kName,           // a mode's name that is no option or key, or one the model hides
    kBusy,           // the settings file held by another run for the whole wait
    kOutput,         // standard output could not take what the run wrote
    kReportLost,     // saved, but --report's output lost
    kNoMemory,       // memory ran out
    kEditTerminal,   // --edit without a terminal
    kEditorStart,    // the editor could not be started
    kEditorEnd,      // the editor ended otherwise than with status 0
    kEditChanged,    // the file changed while it was edited
    kEditSignalled,  // the tool was sent a signal that ends it while the editor ran
    kTold,           // --edit told the user of the failure as it happened: nothing more to say
};

// Which file a step on a file was at.
enum class File : unsigned char { kNone, kCapabilities, kSettings, kEditCopy };

struct Failure {
    int nCode = 0;  // the status: ERR_... or the tool's own (statuses.h); 0 when nothing failed
    Step step = Step::kNone;
    File file = File::kNone;
    int nErrno = 0;                      // the failing call's errno; 0 where the step has none
    std::optional<std::string> subject;  // what the message names; none: the message without one
    std::string detail;                  // the part of a message that varies beside the subject (statuses.h)

    explicit operator bool() const noexcept { return nCode != 0; }

    // The record said piece by piece: Failed(ERR_..., step).Of(file)...
    Failure Of(File which) && {
        file = which;
        return std::move(*this);
    }
    Failure Because(int nFailedErrno) && {
        nErrno = nFailedErrno;
        return std::move(*this);
    }
    Failure About(std::string what) && {
        subject = std::move(what);
        return std::move(*this);
    }
    Failure With(std::string text) && {
        detail = std::move(text);
        return std::move(*this);
    }
};

// Status nCode at step, nothing else said yet.
inline Failure Failed(int nCode, Step step) {
    Failure failure;
    failure.nCode = nCode;
    failure.step = step;
    return failure;
}

// A file of kind file at path that failed at step, for the reason nErrno
// the failing call left: pass errno right where that call returns.
inline Failure FileFailure(Step step, int nErrno, File file, std::string path) {
    return Failed(ERR_OPEN_FILE, step).Of(file).Because(nErrno).About(std::move(path));
}
// The same without a path, for the caller that knows it.
inline Failure FileFailure(Step step, int nErrno, File file) {
    return Failed(ERR_OPEN_FILE, step).Of(file).Because(nErrno);
}

// Another program replaced or changed the file under a change, which saved
// nothing: the change starts over on the file that stands there now. Not a
// failure: the run goes on.
struct StartOver {};

// What a step of a change came to: done, a failure, or start over.
class Attempt {
public:
    Attempt() = default;
    // NOLINTNEXTLINE(google-explicit-constructor): a failure (or none) is an attempt
    // cppcheck-suppress noExplicitConstructor
    Attempt(Failure failure) : m_failure(std::move(failure)) {}
    // NOLINTNEXTLINE(google-explicit-constructor): as above
    // cppcheck-suppress noExplicitConstructor
    Attempt(StartOver /*again*/) : m_bStartOver(true) {}

    bool StartsOver() const noexcept { return m_bStartOver; }
    // Done: neither failed nor to start over.
    bool Done() const noexcept { return !m_bStartOver && !m_failure; }
    // What failed; nothing when it did not.
    const Failure& Why() const noexcept { return m_failure; }
    Failure&& TakeFailure() noexcept { return std::move(m_failure); }

private:
    Failure m_failure;
    bool m_bStartOver = false;
};

}  // namespace ov

#endif  // OVPRINTCONF_FAILURE_H
