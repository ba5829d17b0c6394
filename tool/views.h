// What the tool prints for people and programs, formatted from the settings
// record: the listing, --show, --json, --choices and a dry run's report.
// Each output but --report's is formatted into one buffer and written
// whole, resuming after short writes; --report's is written in pieces.
#ifndef OVPRINTCONF_TOOL_VIEWS_H
#define OVPRINTCONF_TOOL_VIEWS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "src_header/failure.h"
#include "src_header/ovfiletool.h"
#include "src_header/rcfile.h"

// Prints the two default file paths of the printer and every option with
// its choices, as the model lists leave them. Returns 0, or ERR_OPEN_FILE
// (reported) when standard output cannot take it.
int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo);

namespace ov {

// Writes text to standard output; OutputFailure() when it cannot be written
// whole. A full disk or a closed descriptor must not pass for success.
Failure WriteOutput(std::string_view text);
// Standard output could not take what the run wrote: ERR_OPEN_FILE with
// "standard output" as subject.
Failure OutputFailure();

// The listing PrintUsage prints.
std::string UsageText(const char* pszProgramName, const RcInfo& info);

// The current setting of entry i as it is written to the settings file; a
// number is formatted into buf, so nothing is allocated.
using ValueBuffer = std::array<char, 16>;
std::string_view ValueText(const RcInfo& info, int i, ValueBuffer& buf);

// What the settings file says for entry i when it is not the value in force
// (text that names no choice, a number the tool reads otherwise), or
// nothing.
std::optional<std::string_view> FileSaysOtherwise(const StoredText& stored, int i, std::string_view value);

// --show: one line per option the tool shows (model_lists.h), the current
// choice marked, and a value the model would refuse marked "(not
// permitted)".
std::string ShowText(const RcInfo& info, const StoredText& stored);
// --choices: the options the tool shows (i < 0), or the choices entry i
// accepts, which the tool shows; one per line.
std::string ChoicesText(const RcInfo& info, int i);
// --json: the model, its files and every option the tool shows.
std::string JsonText(const RcInfo& info, std::string_view rcPath, const StoredText& stored);
// A dry run: "Key: old -> new" for every key whose written value differs
// from its stored text; empty when none does.
std::string ChangesText(const RcInfo& info, const StoredText& stored);
// A dry run that changes no setting but would rewrite the file.
std::string NormalisedOnlyText(std::string_view rcPath);

// --report: one JSON document of what a change did (or, bDryRun, would
// do): whether the file's bytes changed, each setting whose written text
// differs from what the file said (null where it said nothing), each
// setting shown that the model would refuse, and the file's text before and
// after. Written to standard output in pieces, so
// that its memory does not grow with the file's text however much escaping
// expands it; false (errno set) when it could not be written whole.
bool WriteReport(const RcInfo& info, std::string_view rcPath, const StoredText& stored, std::string_view before,
                 std::string_view after, bool bDryRun);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_VIEWS_H
