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
#include "tool/suggestions.h"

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

void SayInstalled(const std::vector<std::string>& installed, const std::string& root) {
    std::string list;
    for (const std::string& name : installed) list += " " + name;
    SayHint(installed.empty() ? "no model is installed under " + Safe(root) : "installed:" + list);
}

void SayInstalledModels(const std::string& root) { SayInstalled(InstalledModels(root), root); }

// For a model with no capability file under root.
void SayUnknownModel(std::string_view model, const std::string& root) {
    SayHint("no model " + Safe(model) + " is installed under " + Safe(root));
    const std::vector<std::string> installed = InstalledModels(root);
    SayInstalled(installed, root);
    HintModelMeant(model, installed);
}

// For a model whose directory is under root but whose capability file is
// not: the file comes with the driver, and nothing else can stand in.
void SayCapabilityFileMissing(std::string_view model, const std::string& root) {
    SayHint(Safe(root) + "/" + Safe(model) + " is there, but not its capability file, which comes with the printer " +
            "driver: reinstall the driver for the " + Safe(model));
}

// A user by name, where the database knows one.
std::string UserText(uid_t uid) { return "user " + Safe(UserName(uid)); }

// "reading", "writing" or both.
std::string AccessText(unsigned bits) {
    if (bits == (kMayRead | kMayWrite)) return "reading and writing";
    return bits == kMayRead ? "reading" : "writing";
}

std::string WhoText(const AccessChange& change) {
    switch (change.who) {
    case AccessChange::Who::kOwner:
        return UserText(change.uid) + ", its owner now,";
    case AccessChange::Who::kSaver:
        return "you (" + UserText(change.uid) + ")";
    case AccessChange::Who::kUser:
        return UserText(change.uid) + ", whom its ACL names,";
    case AccessChange::Who::kMembers:
        break;
    }
    std::string groups;
    for (std::size_t i = 0; i < change.groups.size(); ++i) {
        if (i > 0) groups += i + 1 == change.groups.size() ? " and " : ", ";
        groups += Safe(GroupName(change.groups[i]));
    }
    return change.groups.size() == 1 ? "members of group " + groups : "members of all of the groups " + groups;
}

// "user usera, its owner now, would lose writing".
std::string ChangeText(const AccessChange& change) {
    const unsigned lost = change.before & ~change.after;
    const unsigned gained = change.after & ~change.before;
    std::string text = WhoText(change) + " would ";
    if (lost != 0) text += "lose " + AccessText(lost);
    if (lost != 0 && gained != 0) text += " and ";
    if (gained != 0) text += "gain " + AccessText(gained);
    return text;
}

// For a user who may not write in the directory of the driver's own
// settings file (under the driver root): besides those who can make the
// change, the way of their own, a copy that -rcfile names.
void SayCopyOfDriversFile(const std::string& rcPath) {
    if (::geteuid() == 0 || !rcPath.starts_with(std::string(DriverRoot()) + '/')) return;
    const std::string copy = "~/" + ShellQuoted(BaseName(rcPath));
    SayHint("for settings of your own, copy the driver's file and name the copy: cp " + ShellQuoted(rcPath) + " " +
            copy + ", then add -rcfile " + copy);
}

// Who can make a change refused to this user: root, and the file's owner
// and the directory's owner, each where the user database knows them and
// a save of theirs would be neither refused nor change anyone's access.
std::string WhoCanChange(const std::string& rcPath, const struct stat& old) {
    struct stat dir {};
    const bool bDir = ::stat(DirectoryOf(rcPath).c_str(), &dir) == 0;
    std::vector<uid_t> who;
    for (const uid_t uid : {old.st_uid, bDir ? dir.st_uid : uid_t{0}}) {
        if (uid == 0 || uid == ::geteuid() || std::find(who.begin(), who.end(), uid) != who.end()) continue;
        const std::optional<Credentials> user = CredentialsOfUser(uid);
        if (user && !SaveAccessRefusal(rcPath.c_str(), old, *user)) who.push_back(uid);
    }
    std::string text = "run the change as ";
    for (std::size_t i = 0; i < who.size(); ++i) text += (i > 0 ? ", " : "") + UserText(who[i]);
    return text + (who.empty() ? "root" : " or as root");
}

// Why a save of rcPath (status st) by this user is refused, as the first
// line of a hint; "" for none.
std::string RefusalText(const SaveRefusal& refusal, const std::string& rcPath, const struct stat& st) {
    const std::string dir = DirectoryOf(rcPath);
    struct stat dirStatus {};
    switch (refusal.reason) {
    case SaveRefusal::Reason::kReadOnly:
        return "the file system of " + Safe(dir) + " is mounted read-only";
    case SaveRefusal::Reason::kDirectory: {
        std::string text = "changing settings needs write permission on the directory " + Safe(dir);
        // Its owner can give it, if it is someone the database knows.
        if (::stat(dir.c_str(), &dirStatus) == 0 && CredentialsOfUser(dirStatus.st_uid))
            text += ", which belongs to " + UserText(dirStatus.st_uid);
        return text;
    }
    case SaveRefusal::Reason::kSticky:
        return "the directory " + Safe(dir) +
               " is sticky (mode +t, as /tmp is): only the file's owner, the directory's owner or root may "
               "replace a file in it";
    case SaveRefusal::Reason::kAccess:
        return Safe(rcPath) + " belongs to " + OwnersOf(st) + "; saved by " +
               (refusal.newUid == st.st_uid ? std::string("its owner") : UserText(refusal.newUid)) +
               ", it would belong to " + UserText(refusal.newUid) + " and group " + Safe(GroupName(refusal.newGid)) +
               ", and not everyone would keep the access they have";
    case SaveRefusal::Reason::kNone:
        break;
    }
    return {};
}

// The hints for a refused save, first after lead: why, who would gain or
// lose what, and who can make the change.
void SayRefusal(const std::string& lead, const SaveRefusal& refusal, const std::string& rcPath, const struct stat& st) {
    SayHint(lead + RefusalText(refusal, rcPath, st));
    // The first few changes tell the story; the rest are alike.
    constexpr std::size_t kShown = 3;
    for (std::size_t i = 0; i < refusal.changes.size() && i < kShown; ++i) SayHint(ChangeText(refusal.changes[i]));
    if (refusal.changes.size() > kShown) {
        SayHint("and " + std::to_string(refusal.changes.size() - kShown) + " more groups of users would gain or lose");
    }
    if (refusal.reason != SaveRefusal::Reason::kReadOnly) SayHint(WhoCanChange(rcPath, st));
    if (refusal.reason == SaveRefusal::Reason::kDirectory) SayCopyOfDriversFile(rcPath);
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
        if (failure.step == Step::kOpen && failure.nErrno == ENOENT) SayCapabilityFileMissing(model, root);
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
        // Told by the rule the save follows, which also says who can.
        if (const SaveRefusal refusal = SaveAccessRefusal(rcPath.c_str(), old)) {
            SayRefusal("", refusal, rcPath, old);
            return;
        }
        break;
    case Step::kScratch:
        SayHint(std::strerror(failure.nErrno));
        if (const SaveRefusal refusal = SaveAccessRefusal(rcPath.c_str(), old);
            failure.nErrno == EACCES && refusal.reason == SaveRefusal::Reason::kDirectory) {
            SayRefusal("", refusal, rcPath, old);
            return;
        }
        // Permission bits do not help on a read-only mount.
        SayHint(failure.nErrno == EROFS ? "the file system of " + Safe(dir) + " is mounted read-only"
                                        : "changing settings needs write permission on the directory " + Safe(dir));
        return;
    case Step::kRename:
        if (failure.nErrno == EBUSY && IsMountPoint(rcPath)) {
            SayHint(MountPointText(rcPath));
            return;
        }
        if (const SaveRefusal refusal = SaveAccessRefusal(rcPath.c_str(), old);
            failure.nErrno == EPERM && refusal.reason == SaveRefusal::Reason::kSticky) {
            SayRefusal("", refusal, rcPath, old);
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
    const std::string refused = "the real run would be refused (status 1): ";
    struct stat st {};
    if (::fstat(settings.Get(), &st) != 0) return;
    if (const SaveRefusal refusal = SaveAccessRefusal(rcPath.c_str(), st)) {
        SayRefusal(refused, refusal, rcPath, st);
        return;
    }
    // What the bits and the ACL allow, the system may still refuse (a
    // security module, a network file system): its own answer for this user.
    const std::string dir = DirectoryOf(rcPath);
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        SayHint(refused + std::strerror(errno) + " to write in " + Safe(dir) + ", where the save makes its new file");
        return;
    }
    if (IsMountPoint(rcPath)) SayHint(refused + MountPointText(rcPath));
}

void HintSaveRefused(const SaveRefusal& refusal, const std::string& rcPath, const struct stat& st) {
    if (HintsWanted() && refusal) SayRefusal("", refusal, rcPath, st);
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
