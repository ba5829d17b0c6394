// The steps of a change to the settings file: reading it without a lock or
// under its lock, saving it under that lock, telling what a dry run would
// write; and the loop of an update that makes them in order and starts over
// when another program replaced the file meanwhile. An update takes the
// loop; --edit, which holds no lock while the editor runs, takes the steps
// one at a time (see edit.h). Each step hands back what failed, reporting
// nothing (the run reports it, see ReportFailure), or, for a step of a
// change, that it must start over.
#ifndef OVPRINTCONF_TOOL_CHANGE_H
#define OVPRINTCONF_TOOL_CHANGE_H

#include <functional>

#include "src_header/failure.h"
#include "tool/run.h"
#include "tool/settings_lock.h"

namespace ov {

// A change to the record: done, a failure, or start over where it finds the
// file not the one it was made for.
using RecordChange = std::function<Attempt(Run&)>;

// The time the run may wait for the settings file's lock, saying so on a
// terminal once a second has passed.
WaitBudget LockWait(const Run& run);

// Reads the settings file run.rcPath into the run without a lock: its
// descriptor, the record and, with bNoteStored, the stored text.
Failure ReadUnlocked(Run& run, bool bNoteStored);

// Locks the file: done once the lock of the file the path names is held (or
// the file system has none); starts over when the path names another file
// by the time the lock is held.
Attempt Lock(const Run& run, SettingsLock& lock, WaitBudget& budget);

// Locks the file, then reads the settings from the very file that was
// locked (with --report, its stored text too); starts over as Lock does.
Attempt ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget);

// Saves the record over the file lock holds; starts over when another
// program replaced or changed that file meanwhile.
Attempt Save(Run& run, const SettingsLock& lock);

// Locks and reads the file, lets change change the record and saves it;
// with --report, tells what it changed as JSON, decided under the lock from
// the very bytes it read, so that two runs never both report one change.
// With --report, bytes that would stay the same are not written at all
// (without it, the file is saved as it is, normalised or not). Starts over
// when change does, or another program replaced or changed the file
// meanwhile. The lock is gone on return.
Attempt ChangeOnce(const RecordChange& change, Run& run, WaitBudget& budget);

// The change, started over on the file that stands there now whenever a
// program that takes no lock replaced or changed it under the run, so that
// its change is kept. The only start-over loop; its one bound is the lock
// wait: once that is spent, the file is busy.
Failure Change(const RecordChange& change, Run& run);

// What a dry run of the change made to the record shows: its text, or with
// --report the JSON.
Failure ReportUnwritten(const Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_CHANGE_H
