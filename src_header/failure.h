// What a module operation that failed hands back: its error code, the
// system's reason and the step that failed. The operation reports nothing;
// the caller chooses the message (ReportError with the subject it knows)
// and what to tell a person, from the very errno of the failing call, so
// that nothing is opened a second time to guess a reason.
//
// The functions of the C interface (ovfiletool.h) keep their integer
// results: they report the code with ReportError and return it.
#ifndef OVPRINTCONF_FAILURE_H
#define OVPRINTCONF_FAILURE_H

#include <cerrno>

#include "src_header/ovfiletool.h"

namespace ov {

// Where an operation on a file stopped.
enum class Step : unsigned char {
    kNone,
    kOpen,      // opening it as a regular file
    kRead,      // reading it
    kHeader,    // a settings file without a header it can be read by
    kScratch,   // making the new file beside it
    kWrite,     // writing, attributes, syncing or closing the new file
    kAccess,    // the owner and group the new file could have would change someone's access
    kRename,    // the look before the rename, or the rename itself
    kReplaced,  // another program replaced or changed the file since it was read: nothing saved
};

struct Failure {
    int nCode = 0;   // ERR_... as ReportError takes it; 0 when nothing failed
    int nErrno = 0;  // the failing call's errno; 0 where the step has none
    Step step = Step::kNone;

    explicit operator bool() const noexcept { return nCode != 0; }
};

// A failure of a file at step, with the errno the failing call left.
inline Failure FileFailure(Step step, int nErrno = errno) noexcept { return {ERR_OPEN_FILE, nErrno, step}; }

}  // namespace ov

#endif  // OVPRINTCONF_FAILURE_H
