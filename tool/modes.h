// What each mode does once the run has read the files it needs: the table
// of modes (mode_table.cpp) names these handlers.
#ifndef OVPRINTCONF_TOOL_MODES_H
#define OVPRINTCONF_TOOL_MODES_H

#include "tool/run.h"

namespace ov {

// The reading modes see the run as it was read.
int HelpMode(const Run& run);
int VersionMode(const Run& run);
int ListingMode(const Run& run);
int ShowMode(const Run& run);
int GetMode(const Run& run);
int JsonMode(const Run& run);
int ChoicesMode(const Run& run);
// The changes of an update and of --reset, made to the settings record.
int ApplyPairsMode(Run& run);
int ResetMode(Run& run);
// What the shell may complete the last of the words with.
int CompleteMode(const Run& run);

// What a dry run would change: every key whose written value differs from
// its stored text, or that the file would only be normalised.
int ReportDryRun(const Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODES_H
