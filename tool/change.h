// The steps of a change to the settings file: reading it without a lock or
// under its lock, saving it under that lock, telling what a dry run would
// write; and the loop of an update that makes them in order and starts over
// when another program replaced the file meanwhile. An update takes the
// loop; --edit, which holds no lock while the editor runs, takes the steps
// one at a time (see edit.h). Each step that fails has said why (the
// message and its hint) and returns the exit status.
#ifndef OVPRINTCONF_TOOL_CHANGE_H
#define OVPRINTCONF_TOOL_CHANGE_H

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

#include "src_header/failure.h"
#include "tool/run.h"
#include "tool/settings_lock.h"

namespace ov {

// The status a step of a change ends the run with (0 to go on), or none
// when the run must start over on the file that stands at the path now.
using Outcome = std::optional<int>;

// What a change returns (rather than a status) when it finds the file not
// the one it was made for: the run starts over.
inline constexpr int kStartOver = -1;

// The time the run may wait for the settings file's lock, saying so on a
// terminal once a second has passed.
WaitBudget LockWait(const Run& run);

// "settings file is locked by another run", said by the tool (the module's
// report table writes nothing for codes above 12, and other programs rely on
// that): kExitSettingsBusy.
int ReportBusy(const std::string& rcPath);
// The message of a file that cannot be opened, read or written, and the
// system's reason: ERR_OPEN_FILE.
int ReportFileError(const std::string& path, int nErrno);

// Reads the settings file run.rcPath into the run without a lock: its
// descriptor, the record and, with bNoteStored, the stored text.
int ReadUnlocked(Run& run, bool bNoteStored);

// Locks the file: 0 once the lock of the file the path names is held (or
// the file system has none), none when the path names another file by the
// time the lock is held.
Outcome Lock(const Run& run, SettingsLock& lock, WaitBudget& budget);

// Locks the file, then reads the settings from the very file that was
// locked (with --report, its stored text too); none when the path names
// another file by the time the lock is held.
Outcome ReadLocked(Run& run, SettingsLock& lock, WaitBudget& budget);

// Saves the record over the file lock holds; none when another program
// replaced or changed that file meanwhile.
Outcome Save(Run& run, const SettingsLock& lock);

// The message and hint of a save that failed (not at Step::kReplaced) of
// the file whose status was old: ERR_OPEN_FILE.
int ReportSaveFailure(const Run& run, const Failure& failure, const struct stat& old);

// Locks and reads the file, lets change change the record and saves it;
// with --report, tells what it changed as JSON, decided under the lock from
// the very bytes it read, so that two runs never both report one change.
// With --report, bytes that would stay the same are not written at all
// (without it, the file is saved as it is, normalised or not). None when
// change returns kStartOver, or another program replaced or changed the file
// meanwhile. The lock is gone on return.
Outcome ChangeOnce(const std::function<int(Run&)>& change, Run& run, WaitBudget& budget);

// The change, started over on the file that stands there now whenever a
// program that takes no lock replaced or changed it under the run, so that
// its change is kept. The only start-over loop; its one bound is the lock
// wait: once that is spent, the file is busy.
int Change(const std::function<int(Run&)>& change, Run& run);

// What a dry run of the change made to the record shows: its text, or with
// --report the JSON.
int ReportUnwritten(const Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_CHANGE_H
