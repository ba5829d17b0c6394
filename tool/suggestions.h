// Suggestions for a mistake in what was typed: an option, a name or a
// value the model does not take, a command line of the wrong shape. They
// look at the words and the settings table only, never at the system.
#ifndef OVPRINTCONF_TOOL_SUGGESTIONS_H
#define OVPRINTCONF_TOOL_SUGGESTIONS_H

#include <span>
#include <string>
#include <string_view>

#include "tool/apply.h"
#include "tool/cmdline.h"
#include "tool/hints.h"

namespace ov {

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
// For --get of a key whose stored text is not the value in force.
void HintFileSaysOtherwise(std::string_view stored, std::string_view value);
// For --get of a value the model would refuse (another program wrote it).
void HintValueNotPermitted(const RcInfo& info, int i, std::string_view value);
// For a program's model that is not installed, given the models that are
// (shown safely): the one it differs from only in letter case, if any.
void HintModelMeant(std::string_view model, std::span<const std::string> installed);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_SUGGESTIONS_H
