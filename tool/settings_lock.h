// An exclusive lock on a settings file, held while the SettingsLock lives;
// see settings_lock.cpp for why it is there.
#ifndef OVPRINTCONF_TOOL_SETTINGS_LOCK_H
#define OVPRINTCONF_TOOL_SETTINGS_LOCK_H

#include <functional>
#include <string>

#include "src_header/fileutil.h"

namespace ov {

class SettingsLock {
public:
    enum class Result {
        kLocked,      // held, and the path names the locked file
        kUnlocked,    // the file system has no locking: opened, nothing held
        kBusy,        // another run held it (or a lease) for the whole wait
        kCannotOpen,  // not openable as a regular file (errno says why)
        kCannotLock,  // flock(2) failed for another reason than the wait
    };
    // Waits up to nTimeoutMs; onWaiting runs once when a second has passed.
    Result Acquire(const std::string& path, int nTimeoutMs, const std::function<void()>& onWaiting = nullptr);
    // The descriptor of the file that was locked (or opened): the run
    // reads the settings from it.
    const UniqueFd& Fd() const { return m_fd; }

private:
    UniqueFd m_fd;
};

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_SETTINGS_LOCK_H
