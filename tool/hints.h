// Hints for people: after the fixed one-line message of a failure, which
// scripts compare byte for byte, one or two lines starting "hint: " that
// say what to do. Only when standard error is a terminal; a pipe or a file
// gets the message alone, unless the run was started with "--hints" (for a
// program that shows them to a person, such as the Ansible modules).
#ifndef OVPRINTCONF_TOOL_HINTS_H
#define OVPRINTCONF_TOOL_HINTS_H

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/fdutil.h"
#include "tool/apply.h"
#include "tool/cmdline.h"

namespace ov {

bool HintsWanted();
// The hints wherever standard error goes.
void ForceHints();

// Each takes the settings record it describes (its options, the model).

// For a refused option/value pair of the update cmd; program is argument 0.
void HintRefusal(const Refusal& refusal, const RcInfo& info, const CommandLine& cmd, std::string_view program);
// For a name that is neither an option nor a key (--get, --reset);
// program is argument 0; bModeChanges for a mode that changes the file.
void HintUnknownName(std::string_view name, const RcInfo& info, std::string_view program, bool bModeChanges = false);
// For an option the model hides, named to --get, --choices or --reset.
void HintHiddenOption(std::string_view name, const RcInfo& info);
// For a command line of the wrong shape; program is argument 0.
void HintMisuse(const CommandLine& cmd, std::string_view program, const RcInfo& info);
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
// --report's output lost after the change was saved.
void HintReportLost();
// For --get of a key whose stored text is not the value in force.
void HintFileSaysOtherwise(std::string_view stored, std::string_view value);
// For --get of a value the model would refuse (another program wrote it).
void HintValueNotPermitted(const RcInfo& info, int i, std::string_view value);

// "waiting for another run to finish with <path>..." on a terminal.
void SayWaiting(const std::string& rcPath);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_HINTS_H
