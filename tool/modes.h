// What each mode does once the run has read the files it needs: the table
// of modes in run.cpp names these handlers.
#ifndef OVPRINTCONF_TOOL_MODES_H
#define OVPRINTCONF_TOOL_MODES_H

#include <string>

#include "src_header/fileutil.h"
#include "src_header/rcfile.h"
#include "tool/cmdline.h"

namespace ov {

// One run: its command line and what it has read.
struct Run {
    const CommandLine& cmd;
    const char* pszProgram;  // argument 0
    std::string rcPath;      // the settings file
    UniqueFd settings;       // the settings file as it was read
    StoredValues stored;     // a dry run's stored text of every key
};

int HelpMode(Run& run);
int VersionMode(Run& run);
int ListingMode(Run& run);
int ShowMode(Run& run);
int GetMode(Run& run);
int JsonMode(Run& run);
// The changes of an update and of --reset, made to the settings record.
int ApplyPairsMode(Run& run);
int ResetMode(Run& run);

// What a dry run would change: every key whose written value differs from
// its stored text, or that the file would only be normalised.
int ReportDryRun(Run& run);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODES_H
