#include "tool/diagnosis.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "src_header/access.h"
#include "src_header/ovfiletool.h"
#include "src_header/text.h"
#include "src_header/users.h"
#include "tool/escape.h"
#include "tool/paths.h"

namespace ov {
namespace {

// Whether path (not followed) is the root of a mount of its own, as a
// file bind-mounted into a container is.
bool IsMountPoint(const std::string& path) {
    struct statx stx {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &stx) != 0) return false;
    return (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

std::string MountPointText(const std::string& rcPath) {
    return Safe(rcPath) + " is a mount point (a file mounted on its own, as a container is given one): a save " +
           "replaces the file, which a mount point cannot be; mount its directory instead";
}

// Whether the sticky bit of dir (status dirStatus) keeps this process from
// replacing the file of status file: only the file's owner, the
// directory's owner and root may.
bool StickyStopsMe(const struct stat& dirStatus, const struct stat& file) {
    const uid_t me = ::geteuid();
    return (dirStatus.st_mode & S_ISVTX) != 0 && me != 0 && me != file.st_uid && me != dirStatus.st_uid;
}

// Who may replace the file there, each named once: root, who always may,
// is not named again as an owner.
std::string StickyText(const std::string& rcPath, const std::string& dir, const struct stat& dirStatus,
                       const struct stat& file) {
    std::string who;
    if (file.st_uid != 0) who += "the owner of " + Safe(rcPath) + " (user " + Safe(UserName(file.st_uid)) + "), ";
    if (dirStatus.st_uid != 0 && dirStatus.st_uid != file.st_uid)
        who += "the directory's owner (user " + Safe(UserName(dirStatus.st_uid)) + "), ";
    if (!who.empty()) who.replace(who.size() - 2, 2, " or ");
    return "the directory " + Safe(dir) + " is sticky (mode +t, as /tmp is): only " + who + "root may replace it";
}

// The owner and group of a file, by name.
std::string OwnersOf(const struct stat& st) {
    return "user " + Safe(UserName(st.st_uid)) + " and group " + Safe(GroupName(st.st_gid));
}

// The models with a capability file under root, sorted, shown safely.
std::vector<std::string> InstalledModels(const std::string& root) {
    std::vector<std::string> installed;
    if (DIR* pDir = ::opendir(root.c_str())) {
        const std::unique_ptr<DIR, int (*)(DIR*)> closer(pDir, ::closedir);
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::string_view name = pEntry->d_name;
            struct stat st {};
            if (!name.starts_with('.') && ::stat(FuncFilePath(name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
                installed.push_back(Safe(name));
        }
    }
    std::sort(installed.begin(), installed.end());
    return installed;
}

void SayInstalledModels(const std::string& root) {
    const std::vector<std::string> installed = InstalledModels(root);
    std::string list;
    for (const std::string& name : installed) list += " " + name;
    SayHint(installed.empty() ? "no model is installed under " + Safe(root) : "installed:" + list);
}

// For a model with no capability file under root.
void SayUnknownModel(std::string_view model, const std::string& root) {
    SayHint("no model " + Safe(model) + " is installed under " + Safe(root));
    SayInstalledModels(root);
}

// For a save that could not create its scratch file in dir.
void SayDirectoryNotWritable(int nErrno, const std::string& dir) {
    SayHint(std::strerror(nErrno));
    // Permission bits do not help on a read-only mount.
    SayHint(nErrno == EROFS ? "the file system of " + Safe(dir) + " is mounted read-only"
                            : "changing settings needs write permission on the directory " + Safe(dir));
}

// Who can make a change refused to this user: root, and the file's owner
// where it is someone else whose own save would keep owner and group (an
// owner outside the file's group could not keep that either).
std::string WhoCanChange(const std::string& rcPath, const struct stat& old) {
    if (old.st_uid == 0 || old.st_uid == ::geteuid() || !OwnerMaySave(rcPath.c_str(), old))
        return "run the change as root";
    return "run the change as user " + Safe(UserName(old.st_uid)) + " or as root";
}

// A save refused because the file could not keep its owner and group
// (old) without someone new gaining access.
void SayWouldWidenAccess(const std::string& rcPath, const struct stat& old) {
    const uid_t me = ::geteuid();
    SayHint(Safe(rcPath) + " belongs to " + OwnersOf(old) + "; saved by " +
            (me == old.st_uid ? std::string("its owner") : "user " + Safe(UserName(me))) +
            ", it could not keep them without letting someone read or write it who cannot now");
    SayHint(WhoCanChange(rcPath, old));
}

// A save refused because the new file would take from its owner reading
// or writing it has: whose it is, and who can make the change.
void SayWouldTakeFromOwner(const std::string& rcPath, const struct stat& old) {
    const std::string owner = Safe(UserName(old.st_uid));
    SayHint(Safe(rcPath) + " belongs to " + OwnersOf(old) + "; saved by user " + Safe(UserName(::geteuid())) +
            ", it would become that user's, and " + owner + " could no longer read or write it as now");
    SayHint(WhoCanChange(rcPath, old));
}

}  // namespace

void HintFileError(int nErrno) {
    if (HintsWanted()) SayHint(std::strerror(nErrno));
}

void HintCapabilitiesFailed(const Failure& failure, std::string_view model, const std::string& root) {
    if (!HintsWanted()) return;
    // A program name whose model is empty, "." or ".." names the driver
    // root or a directory above it, which exist; that is no model either.
    if (model.empty()) {
        SayHint("the program name names no model: the tool is run as ovprintconf_<model>");
        SayInstalledModels(root);
        return;
    }
    // A model that is not installed, told by a look at its directory, not
    // at the file that failed.
    struct stat st {};
    if (model == "." || model == ".." ||
        (failure.step == Step::kOpen && ::stat((root + '/' + std::string(model)).c_str(), &st) != 0)) {
        SayUnknownModel(model, root);
    } else {
        HintFileError(failure.nErrno);
    }
}

void HintSettingsNotOpened(int nErrno, const std::string& rcPath, const RcInfo& info, const CommandLine& cmd,
                           std::string_view program) {
    if (!HintsWanted()) return;
    SayHint(std::strerror(nErrno));
    struct stat dir {};
    if (nErrno != ENOENT || ::stat(DirectoryOf(rcPath).c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) return;
    // A file with only its header reads as the built-in defaults, which
    // --reset then writes out whole.
    std::string command = "printf '%s\\n' " + ShellQuoted("[" + std::string(info.szPrinter) + "]") + " > " +
                          ShellQuoted(rcPath) + " && " + Safe(BaseName(program)) + " --reset";
    if (cmd.rcPath) command += " -rcfile " + ShellQuoted(rcPath);
    SayHint("to start one from the defaults: " + command);
}

void HintSaveFailed(const Failure& failure, const std::string& rcPath, const struct stat& old) {
    if (!HintsWanted()) return;
    const std::string dir = DirectoryOf(rcPath);
    switch (failure.step) {
    case Step::kAccess:
        SayWouldWidenAccess(rcPath, old);
        return;
    case Step::kOwnerAccess:
        SayWouldTakeFromOwner(rcPath, old);
        return;
    case Step::kScratch:
        SayDirectoryNotWritable(failure.nErrno, dir);
        return;
    case Step::kRename:
        if (failure.nErrno == EBUSY && IsMountPoint(rcPath)) {
            SayHint(MountPointText(rcPath));
            return;
        }
        if (struct stat dirStatus{};
            failure.nErrno == EPERM && ::stat(dir.c_str(), &dirStatus) == 0 && StickyStopsMe(dirStatus, old)) {
            SayHint(StickyText(rcPath, dir, dirStatus, old));
            return;
        }
        break;
    default:
        break;
    }
    HintFileError(failure.nErrno);
}

void HintHowToRun(const std::string& root) {
    if (!HintsWanted()) return;
    SayHint(
        "the tool is run under the name of a model, ovprintconf_<model> (a link to it), "
        "for example ovprintconf_tk201 --show; ovprintconf --help tells more");
    SayInstalledModels(root);
}

void HintBusy(const std::string& rcPath) {
    if (HintsWanted()) SayHint("another run or program holds " + Safe(rcPath) + "; try again when it has finished");
}

void HintRealRunRefused(const std::string& rcPath, const UniqueFd& settings) {
    if (!HintsWanted()) return;
    // The save writes its new file beside the old one and renames it.
    const std::string dir = DirectoryOf(rcPath);
    const std::string refused = "the real run would be refused (status 1): ";
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        SayHint(refused + (errno == EROFS ? "the file system of " + Safe(dir) + " is mounted read-only"
                                          : std::string(std::strerror(errno)) + " to write in " + Safe(dir) +
                                                ", where the save makes its new file"));
        return;
    }
    if (IsMountPoint(rcPath)) {
        SayHint(refused + MountPointText(rcPath));
        return;
    }
    struct stat st {};
    if (::fstat(settings.Get(), &st) != 0) return;
    if (struct stat dirStatus{}; ::stat(dir.c_str(), &dirStatus) == 0 && StickyStopsMe(dirStatus, st)) {
        SayHint(refused + StickyText(rcPath, dir, dirStatus, st));
        return;
    }
    switch (SaveAccessRefusal(rcPath.c_str(), st)) {
    case AccessRefusal::kWidens:
        SayHint(refused + Safe(rcPath) + " belongs to " + OwnersOf(st) +
                ", which a save by you could not keep without opening it to someone new");
        return;
    case AccessRefusal::kTakesFromOwner:
        SayHint(refused + Safe(rcPath) + " belongs to " + OwnersOf(st) +
                ", which a save by you could not keep without " + Safe(UserName(st.st_uid)) +
                " losing reading or writing it");
        return;
    case AccessRefusal::kNone:
        return;
    }
}

void HintReportLost() {
    if (HintsWanted()) SayHint("the change was saved; only its report is lost, and a second run reports no change");
}

void SayWaiting(const std::string& rcPath) {
    if (!HintsWanted()) return;
    const std::string line = "waiting for another run to finish with " + Safe(rcPath) + "...\n";
    (void)std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace ov
