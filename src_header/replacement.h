// The one-step replacement of a file that the settings writer relies on,
// with its scratch names and the rules for leftovers.
#ifndef OVPRINTCONF_REPLACEMENT_H
#define OVPRINTCONF_REPLACEMENT_H

#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "src_header/access.h"
#include "src_header/fdutil.h"

namespace ov {

// Replaces a file in one step. This is the one place that states, for the
// code, what a save guarantees; the settings writer refers here. Users read
// the same promise in ovprintconf(1), section ON DISK.
//
// Each replacement writes a scratch file of its own in the directory of the
// path: a fresh name ("<name>.ovprintconf-new.XXXXXX", or
// ".ovprintconf-new.XXXXXX" when the file's name leaves no room for the
// suffix), created exclusively, never through a symbolic link, readable only
// by its owner while it is written. It holds flock(2) on that file from its
// creation until the file has been renamed or removed. The file takes the
// replaced file's owner and group where the process may give them, its
// permission bits (never the set-id and sticky bits) whatever the umask,
// its access ACL or none, and its user.* attributes (security.* and
// trusted.* where the process may set them, after the owner, whose change
// clears security.capability); an ACL or user.* attribute that cannot be
// copied fails the replacement rather than leave the file more open than
// before. Where the process may not give the old owner (or group), a
// member of the old group still keeps the group, and the new file
// otherwise has the group it was made with. Where the owner and group it
// then has would change anyone's reading or writing (AccessChanges,
// access.h: the old owner, the saver, the users the ACL names, the members
// of the old and the new group, the others), the replacement fails
// (Refused()) and changes nothing; SaveAccessRefusal predicts that. A file
// every user may read and write (the driver's 0666) stays so whoever saves
// it. A path with no file gets the caller's mode. It is
// synced, renamed over the path, and the directory is synced.
//
// - At every instant the path names a complete file: the old one until the
//   rename, the new one after it. This holds whether or not replacements of
//   one path are serialised, because no replacement deletes, opens for
//   writing or renames a scratch file it did not create.
// - A replacement given the file it was made from (its snapshot taken just
//   before it was read, see TakeSnapshot) never renames over anything
//   else: just before the rename it checks that the path still names that
//   file and that nobody has written to it since (size, modification and
//   change times, and the bytes themselves, which tell a same-size edit
//   whatever the resolution of the times), and otherwise reports kReplaced
//   and leaves the path
//   alone, so that the caller can start again from what stands there now.
//   The tool does so in one loop, whose one bound is the time it waits for
//   the file's lock: a file replaced again and again under it ends that
//   wait as busy, never as a save over another program's change.
//   A writer that replaces the file, edits it in place, appends to it or
//   truncates it before that check keeps its change. What can still be lost
//   is only such a change by another program (or by a run on a file system
//   without flock) that lands in the few system calls between that check
//   and the rename: that one change is lost, whole, and the path still
//   names a complete file.
// - A replacement that fails, or is not committed, is rolled back: its
//   scratch file is removed and the path keeps the same bytes and inode.
// - Every signal whose default action ends the process, where the
//   process leaves it that action (an ignored one stays ignored), removes
//   the scratch file before the process ends by the signal as usual, so an
//   interrupted save leaves the old file or the new one and nothing beside
//   it: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,
//   SIGUSR2, SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,
//   SIGSTKFLT and the real-time signals. The faults (SIGSEGV, SIGBUS,
//   SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT) leave it to the sweep below:
//   a process that faulted cannot trust its memory to name the file.
// - A process killed at any point leaves the old or the new file at the
//   path and at most its own scratch file, which is never read as settings.
//   A later replacement in that directory removes such a leftover (also the
//   fixed-name "<path>.ovprintconf-new" of older versions) only once it has
//   proved it abandoned: a regular file, unmodified for kAbandonedAfter, its
//   flock free. The age keeps the file of a live replacement that has no
//   lock (a file system without flock beside one with it) from being taken
//   for abandoned. A leftover that cannot be removed (another user's, in a
//   sticky directory) is skipped unopened and does not stop the save.
//   Without flock on the file system nothing can be proved, and leftovers
//   stay. Nothing but a regular file is ever opened, and one save looks at
//   no more than the first kScanBytes of directory entries and opens no more
//   than kMaxLeftoverOpens leftovers, so its cost is bounded whatever the
//   directory holds.
// - After the rename, a crash can at worst lose the directory entry's
//   durability on a file system that cannot sync directories.
//
// The steps must come in order: Create(), Write(), Commit(); calling them
// out of order is a programming error and stops the program.
class FileReplacement {
public:
    static constexpr std::chrono::seconds kAbandonedAfter{std::chrono::minutes(10)};
    static constexpr std::size_t kScanBytes = std::size_t{64} * 1024;
    static constexpr int kMaxLeftoverOpens = 16;

    // pReplaced: the snapshot of the file the new content was made from,
    // taken by TakeSnapshot just before it was read (its descriptor open
    // until the replacement ends), or null to replace whatever stands at
    // the path.
    explicit FileReplacement(std::string path, const FileSnapshot* pReplaced = nullptr);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement() { Rollback(); }

    // Removes provably abandoned leftovers, then creates and locks the
    // scratch file. Each step reports failure with errno saying why, and
    // may throw std::bad_alloc, after which the destructor rolls back.
    bool Create();
    // Writes data, gives the file the replaced file's attributes, owner and
    // permission bits (nNewFileMode when the path names no file), syncs and
    // closes it.
    bool Write(std::string_view data, unsigned nNewFileMode);
    // Whether Write() failed (errno EPERM) because of the owner and group
    // the new file can have: someone's reading or writing would change.
    bool Refused() const noexcept { return m_bRefused; }
    // Renames the scratch file over the path, then syncs the directory.
    enum class Outcome { kDone, kFailed, kReplaced };
    Outcome Commit();
    // Removes the scratch file unless committed. Safe to call any number of
    // times, and after Commit(); errno is kept.
    void Rollback() noexcept;

private:
    enum class State { kNew, kCreated, kWritten, kDone };
    // Removes a scratch file that failed before it was handed out; false.
    bool Abandon() noexcept;
    // Gives the scratch file the owner and group of old, or what of them
    // the process may give; false (m_bRefused, errno EPERM) when what it
    // can give would change anyone's reading or writing.
    bool TakeOwnership(const struct stat& old);
    // Rollback() in the destructor releases m_lock only after it has
    // removed the scratch file, so that no other replacement can take the
    // file for a leftover while it still stands.
    std::string m_path;
    std::string m_scratch;
    FileSnapshot m_replaced;
    bool m_bKnowsReplaced = false;
    bool m_bRefused = false;
    UniqueFd m_fd;    // the scratch file, for writing
    UniqueFd m_lock;  // a second descriptor holding the flock until the end
    State m_state = State::kNew;
};

}  // namespace ov

#endif  // OVPRINTCONF_REPLACEMENT_H
