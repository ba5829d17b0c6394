// JSON strings for --json: valid JSON (RFC 8259) whatever bytes the text
// holds. Control characters are escaped and invalid UTF-8 is replaced by
// U+FFFD, one replacement for each maximal invalid subpart.
#ifndef OVPRINTCONF_TOOL_JSON_H
#define OVPRINTCONF_TOOL_JSON_H

#include <string>
#include <string_view>

namespace ov {

// Appends text as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_JSON_H
