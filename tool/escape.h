// Text for people and programs: UTF-8 checks, names from files made safe
// for a terminal, values quoted for a shell, and JSON strings.
#ifndef OVPRINTCONF_TOOL_ESCAPE_H
#define OVPRINTCONF_TOOL_ESCAPE_H

#include <cstddef>
#include <string>
#include <string_view>

namespace ov {

// The length of the valid UTF-8 sequence at the start of text (not empty),
// or 0 with *pnSkip set to the length of its maximal invalid subpart.
std::size_t ValidUtf8Sequence(std::string_view text, std::size_t* pnSkip) noexcept;

// Appends text so that no file can drive the terminal: C0 control
// characters, DEL, C1 control characters (U+0080 to U+009F) and bytes that
// are not valid UTF-8 become "\xHH", one per byte; every other byte is
// appended as it is.
void AppendSafe(std::string& out, std::string_view text);
std::string Safe(std::string_view text);

// A value as a person would type it to a shell: as it is when it holds
// only characters no shell treats specially, else in single quotes (so an
// empty value, or one with a space at its end, shows as what it is); shown
// safely, as Safe does.
std::string ShellQuoted(std::string_view value);

// Appends text as a JSON string literal (RFC 8259), quotes included: control
// characters escaped, invalid UTF-8 replaced by U+FFFD, one replacement for
// each maximal invalid subpart.
void AppendJsonString(std::string& out, std::string_view text);
// The same without the quotes, for a caller that writes them with the text
// around the string.
void AppendJsonText(std::string& out, std::string_view text);
void AppendJsonText(std::string& out, const char* pszText);

// A place at or before nAt (0 < nAt < text.size()) where text may be cut
// in two without splitting a UTF-8 sequence: escaping the two parts one
// after the other gives what escaping the whole does.
std::size_t Utf8Cut(std::string_view text, std::size_t nAt) noexcept;

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_ESCAPE_H
