// The modes of the tool, in one table: the word that chooses each, its
// synopsis and one-line summary, what it reads and changes, and its
// handler. The command-line reader, the run, --help, the hints and the
// bash completion's mode words all come from it.
#ifndef OVPRINTCONF_TOOL_MODE_TABLE_H
#define OVPRINTCONF_TOOL_MODE_TABLE_H

#include <span>
#include <string>
#include <string_view>

#include "tool/cmdline.h"

namespace ov {

struct Run;

struct ModeInfo {
    ModeId id;
    std::string_view word = {};      // what chooses it first on the line; empty: no word
    std::string_view synopsis = {};  // what follows the program name
    std::string_view summary;        // its line in --help
    int (*handler)(const Run&);
    bool bReadsCapabilities = false;  // the model's capability file
    bool bReadsSettings = false;      // and the settings file
    // Locks, reads, changes and saves the settings file; may follow
    // --dry-run, which shows the change unwritten.
    bool bChanges = false;
    bool bTellsStored = false;  // says what the file holds where it is not the value in force
};

// A word that may stand before a mode, and changes how it runs.
struct FlagInfo {
    std::string_view word;
    std::string_view summary;
};

inline constexpr std::string_view kDryRunFlag = "--dry-run";
inline constexpr std::string_view kHintsFlag = "--hints";
inline constexpr std::string_view kReportFlag = "--report";

std::span<const ModeInfo> Modes();
std::span<const FlagInfo> Flags();
const ModeInfo& ModeOf(ModeId id);
// The mode a word chooses, or null.
const ModeInfo* FindModeWord(std::string_view word);

// --help, rendered from the tables.
std::string HelpText();

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODE_TABLE_H
