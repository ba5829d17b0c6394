// The command line, read once: which mode, what it changes or asks for, and
// which settings file.
//
// Without a mode word the command line is the specified one: pairs of an
// option and its value, "-rcfile PATH" among them. A first argument that is
// a mode word chooses a mode; any other "--word" is an option like the rest.
#ifndef OVPRINTCONF_TOOL_CMDLINE_H
#define OVPRINTCONF_TOOL_CMDLINE_H

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/mode_table.h"

namespace ov {

// A command line of the wrong shape, reported once the files are read.
struct Misuse {
    enum class Kind {
        kNone,
        kMissingValue,  // an option without its value (subject: that option)
        kStrayPair,     // a reading mode given another pair than -rcfile
        kNoName,        // --get without an option or key
        kRepeatedFlag,  // a flag that comes once given again (subject: the flag)
    };
    Kind kind = Kind::kNone;
    std::string subject;  // for kStrayPair: "option value"; else what to show in a hint
};

struct CommandLine {
    ModeId mode = ModeId::kListing;
    bool bHints = false;   // --hints: the hints wherever standard error goes
    bool bDryRun = false;  // --dry-run: the change without the write
    bool bReport = false;  // --report: the change reports what it changed as JSON
    // An update's arguments as ApplyCommandParameters walks them: argument
    // 0, then the option/value pairs.
    std::vector<char*> pairs;
    // The names or words a mode takes after its word: --get's option or
    // key, --reset's (none: all), --choices' (none: the options).
    std::vector<std::string_view> names;
    std::optional<std::string> rcPath;  // the "-rcfile" path; none: the model's own file
    Misuse misuse;
    int nArguments = 1;  // where in argv the mode's arguments (or the update's pairs) start
};

CommandLine ParseCommandLine(int argc, char** argv);

// The only option that names no entry: its value is the settings file.
inline constexpr std::string_view kRcFileOption = "-rcfile";

// The one walk of an update's pairs (argument 0, then option/value pairs),
// both to find the settings file and to apply the settings. An "-rcfile"
// pair calls onRcFile(path); the pair right after it is taken as a setting
// whatever its option, so a second "-rcfile" in a row is refused like any
// option of no entry. Every other pair calls onSetting(option, value); the
// walk stops at its first non-zero result, which it returns. A lone last
// argument is not a pair.
template <typename OnRcFile, typename OnSetting>
int ForEachCommandPair(int argc, char* const* argv, OnRcFile&& onRcFile, OnSetting&& onSetting) {
    for (int i = 1; i + 1 < argc; i += 2) {
        if (argv[i] == kRcFileOption) {
            onRcFile(argv[i + 1]);
            i += 2;
            if (i + 1 >= argc) break;
        }
        if (const int nResult = onSetting(argv[i], argv[i + 1])) return nResult;
    }
    return 0;
}

// Whether the command line gave flag id.
bool FlagGiven(const CommandLine& cmd, FlagId id);

// Whether arg is one of the mode words or flags.
bool IsModeWord(std::string_view arg);
// Every word that may come first with "--": the mode words and the flags.
std::vector<std::string_view> ModeWords();
// The synopsis line of a mode word, or empty.
std::string_view SynopsisOfWord(std::string_view word);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_CMDLINE_H
