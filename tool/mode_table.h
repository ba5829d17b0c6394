// The modes of the tool, in one table: for each, the word that chooses it,
// its synopsis and summary, the shape of its arguments, the flags it takes,
// what it reads and changes, and its handler. The command-line reader, the
// run, --help, the hints and the shell completion all come from it: a new
// mode is a row and a handler.
#ifndef OVPRINTCONF_TOOL_MODE_TABLE_H
#define OVPRINTCONF_TOOL_MODE_TABLE_H

#include <span>
#include <string>
#include <string_view>

#include "src_header/failure.h"

namespace ov {

enum class ModeId { kListing, kUpdate, kHelp, kVersion, kShow, kGet, kJson, kChoices, kReset, kEdit, kComplete };

// What follows a mode's word on the command line.
enum class Shape {
    kNothing,       // nothing more
    kPairs,         // OPTION VALUE pairs, "-rcfile PATH" among them
    kRcFile,        // "-rcfile PATH" pairs only
    kName,          // one OPTION|KEY, then "-rcfile PATH" pairs
    kNames,         // OPTION|KEY names, "-rcfile PATH" anywhere among them
    kOptionalName,  // one OPTION|KEY at most, and nothing else
    kWords,         // any words
};

// What a mode reads before its handler runs: each reads what the one
// before it does.
enum class Reads {
    kNothing,
    kCapabilities,  // the model's capability file
    kSettings,      // and the settings file
};

class Run;

// The fields in the order a row reads; a few rows, so their padding is
// of no matter.
// NOLINTNEXTLINE(clang-analyzer-optin.performance.Padding)
struct ModeInfo {
    ModeId id;
    std::string_view word = {};      // what chooses it first on the line; empty: no word
    std::string_view synopsis = {};  // what follows the program name
    std::string_view summary = {};   // its line in --help; empty: not listed there
    Shape shape = Shape::kNothing;
    // Its handler, one of two kinds: a reading mode's sees the run const;
    // a mode that changes the settings gets them to change (such a mode
    // takes the flags of a change, --dry-run and --report, before its
    // word). Around a change the run locks, reads, changes and saves the
    // settings file, by what the mode reads: a mode that reads the
    // capability file only (--edit) reads and saves the settings file
    // itself, through the run's steps (run.h). Either hands back what
    // failed; the run reports it.
    Failure (*read)(const Run&) = nullptr;
    Failure (*change)(Run&) = nullptr;
    Reads reads = Reads::kNothing;
    bool bTellsStored = false;  // says what the file holds where it is not the value in force
    constexpr bool Changes() const noexcept { return change != nullptr; }
    // A word people type: listed in --help, offered by the completion, named in hints.
    constexpr bool IsTypedWord() const noexcept { return !word.empty() && !summary.empty(); }
};

enum class FlagId { kHints, kDryRun, kReport };

// A word that may stand before a mode's word, once, and changes how it
// runs: --hints before everything else, the others before a change.
struct FlagInfo {
    FlagId id;
    std::string_view word;
    std::string_view summary;
    bool bFirstOnly = false;  // only as the very first argument
};

std::span<const ModeInfo> Modes();
std::span<const FlagInfo> Flags();
const ModeInfo& ModeOf(ModeId id);
// The mode a word chooses, or null.
const ModeInfo* FindModeWord(std::string_view word);
// The flag a word is, or null.
const FlagInfo* FindFlag(std::string_view word);

// --help, rendered from the tables.
std::string HelpText();

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_MODE_TABLE_H
