// The command line, read once: which mode, what it changes or asks for, and
// which settings file.
//
// Without a mode word the command line is an update: pairs of an option and
// its value, "-rcfile PATH" among them, applied in order. A first argument
// that is a mode word chooses a mode; any other "--word" is an option like
// the rest.
#ifndef OVPRINTCONF_TOOL_CMDLINE_H
#define OVPRINTCONF_TOOL_CMDLINE_H

#include <optional>
#include <span>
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

// One option/value pair of an update, as the command line gave it (the
// words are argv's, so each ends with a NUL).
struct OptionValue {
    std::string_view option;
    std::string_view value;
};

struct CommandLine {
    ModeId mode = ModeId::kListing;
    bool bHints = false;   // --hints: the hints wherever standard error goes
    bool bDryRun = false;  // --dry-run: the change without the write
    bool bReport = false;  // --report: the change reports what it changed as JSON
    // An update's option/value pairs, in order, without the "-rcfile" pair.
    std::vector<OptionValue> pairs;
    // The update's words as given (argv's, "-rcfile PATH" among them), or
    // those after the word of a mode that takes only "-rcfile PATH", for
    // the hints, which show what was meant.
    std::span<char* const> pairWords;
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

// Reads the option/value pairs of an update from argv[nFirst] on: an
// "-rcfile" pair names the settings file (*pRcPath; the last one counts)
// and the pair right after it is taken as a setting whatever its option, so
// a second "-rcfile" in a row is refused like any option of no entry. A lone
// last argument is not a pair: *pLone gets it.
std::vector<OptionValue> ReadOptionPairs(int argc, char* const* argv, int nFirst, std::optional<std::string>* pRcPath,
                                         const char** pLone);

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
