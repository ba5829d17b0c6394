// What each mode does once the run has read the files it needs: the table
// of modes (mode_table.cpp) names these handlers.
#ifndef OVPRINTCONF_TOOL_MODES_H
#define OVPRINTCONF_TOOL_MODES_H

#include "tool/run.h"

namespace ov {

// Each hands back what failed, reporting nothing: the run reports it.
// The reading modes see the run as it was read.
Failure HelpMode(const Run& run);
Failure VersionMode(const Run& run);
Failure ListingMode(const Run& run);
Failure ShowMode(const Run& run);
Failure GetMode(const Run& run);
Failure JsonMode(const Run& run);
Failure ChoicesMode(const Run& run);
// The changes of an update and of --reset, made to the settings record.
Failure ApplyPairsMode(Run& run);
Failure ResetMode(Run& run);
// What the shell may complete the last of the words with.
Failure CompleteMode(const Run& run);

// What a dry run would change: every key whose written value differs from
// its stored text, or that the file would only be normalised.
Failure ReportDryRun(const Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODES_H
