// Changes to the settings record from the command line: the option/value
// pairs of an update, and --reset's return to the built-in defaults.
#ifndef OVPRINTCONF_TOOL_APPLY_H
#define OVPRINTCONF_TOOL_APPLY_H

#include <string_view>
#include <vector>

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"
#include "tool/cmdline.h"

namespace ov {

// The first pair the walk refused, and why.
struct Refusal {
    int nResult = SET_OK;  // the setter result
    int nIndex = SET_NOT_FOUND;
    const char* pszOption = nullptr;  // none for a lone word
    const char* pszValue = nullptr;
};

// The error code of a setter result: 2, 11 or 12.
unsigned ErrorCodeOf(int nSetterResult);

// What failed in a refusal: its error code, with "option value" (or the
// name) as subject; a lone word has none.
Failure RefusalFailure(const Refusal& refusal);

// The entry an option ("-md") or a key ("Media") names, or SET_NOT_FOUND.
int FindParamByName(std::string_view name, const RcInfo* pRcInfo);

// Puts the entries (all when there are none) back to their built-in
// default, with no permission check.
void ResetToDefaults(const std::vector<int>& entries, RcInfo* pRcInfo);

}  // namespace ov

// The update's walk of the pairs, the one the tool takes: applies the
// option/value pairs of the command line (argv[0], then the pairs, read as
// the update reads them: see ReadOptionPairs) with checks on, in order, up
// to the first it refuses. A lone last word is refused before any pair is
// applied (ERR_INVALID_OPTION, no pair named), as the update refuses it.
// Returns 0 or the error code. Without pRefusal the error is reported;
// with it, nothing is, and *pRefusal says which pair and why for the
// caller to report (the tool reports it once, at the end of the run).
int ApplyCommandParameters(int argc, char** argv, RcInfo* pRcInfo, ov::Refusal* pRefusal = nullptr);

#endif  // OVPRINTCONF_TOOL_APPLY_H
