// Hints for people: after the fixed one-line message of a failure, which
// scripts compare byte for byte, one or two lines starting "hint: " that
// say what to do. Only when standard error is a terminal; a pipe or a file
// gets the message alone, unless the run was started with "--hints" (for a
// program that shows them to a person, such as the Ansible modules).
//
// What the hints say: tool/suggestions.h for a mistake in what was typed,
// tool/diagnosis.h for a failure of the system's.
#ifndef OVPRINTCONF_TOOL_HINTS_H
#define OVPRINTCONF_TOOL_HINTS_H

#include <string_view>

namespace ov {

bool HintsWanted();
// The hints wherever standard error goes.
void ForceHints();

// Writes "hint: <text>" and a newline to standard error (whether hints are
// wanted is the caller's test).
void SayHint(std::string_view text);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_HINTS_H
