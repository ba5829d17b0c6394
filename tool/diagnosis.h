// The diagnosis of a failure: why a file could not be opened, read or
// saved, or a model not found, told from the system's reason and, where
// that is not enough, from a look at the system (the driver root, the
// directory's mode and mount, the file's owners and ACL).
#ifndef OVPRINTCONF_TOOL_DIAGNOSIS_H
#define OVPRINTCONF_TOOL_DIAGNOSIS_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "src_header/access.h"
#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "tool/cmdline.h"
#include "tool/hints.h"

namespace ov {

// For a file that cannot be opened, read or written: the system's reason.
void HintFileError(int nErrno);
// For a settings file rcPath that could not be opened: the system's
// reason, and where it is not there, how to start one from the defaults.
void HintSettingsNotOpened(int nErrno, const std::string& rcPath, const RcInfo& info, const CommandLine& cmd,
                           std::string_view program);
// For a capability file of model under root that could not be read.
void HintCapabilitiesFailed(const Failure& failure, std::string_view model, const std::string& root);
// For a save of rcPath that failed; old is the file's status as it was read.
void HintSaveFailed(const Failure& failure, const std::string& rcPath, const struct stat& old);
// For a program name without "ovprintconf_<model>": how the tool is run,
// and the models installed under root.
void HintHowToRun(const std::string& root);
// For a settings file another run or program holds.
void HintBusy(const std::string& rcPath);
// After a dry run that succeeded: that the real run would be refused, and
// why, where this user could not make the change.
void HintRealRunRefused(const std::string& rcPath, const UniqueFd& settings);
// For a save that SaveAccessRefusal (access.h) says would be refused, before
// it is tried: the hints the save's refusal gives (why, who would gain or
// lose what, who can make the change).
void HintSaveRefused(const SaveRefusal& refusal, const std::string& rcPath, const struct stat& st);
// --report's output lost after the change was saved.
void HintReportLost();

// "waiting for another run to finish with <path>..." on a terminal.
void SayWaiting(const std::string& rcPath);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_DIAGNOSIS_H
