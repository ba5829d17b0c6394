// What the tool prints: every output is formatted into one buffer and
// written with one write(2) at the end, so that nothing else runs per line
// and a failed write cannot pass for success.
#ifndef OVPRINTCONF_TOOL_OUTPUT_H
#define OVPRINTCONF_TOOL_OUTPUT_H

#include <string>
#include <string_view>

namespace ov {

// Writes text to standard output; ERR_OPEN_FILE (reported, with "standard
// output" as subject) when it cannot be written whole, else nResult.
int WriteOutput(std::string_view text, int nResult = 0);

}  // namespace ov

#endif  // OVPRINTCONF_TOOL_OUTPUT_H
