// Text the tool prints that depends on the built-in table alone, formatted
// once at build time (by gen_tables) instead of on every run: the body of
// the listing, and the JSON of every option and choice.
#ifndef OVPRINTCONF_TOOL_TABLES_H
#define OVPRINTCONF_TOOL_TABLES_H

#include <string>
#include <string_view>

#include "src_header/ovfiletool.h"
#include "tool/model_lists.h"

namespace ov {

// The option and choice lines of the listing, " %-6s : %s" and
// "   %-9s : %s", for the entries of pParams (nCount of them) as hidden
// leaves them. The generator formats the built-in table with it.
std::string FormatListingBody(const RcParam* pParams, int nCount, Hidden hidden);

namespace tables {

// FormatListingBody of the built-in table.
std::string_view ListingBody(Hidden hidden);
// {"option":...,"key":...,"kind":...,"value":   for entry i.
std::string_view JsonEntryHead(int i);
// ,{"value":...,"display":...,"permitted":true}   for choice j of entry i
// (false when not permitted), with a comma before it to separate it from
// the choice before.
std::string_view JsonChoice(int i, int j, bool permitted);
// The value name of choice j of entry i as a JSON string.
std::string_view JsonValue(int i, int j);

}  // namespace tables
}  // namespace ov

#endif  // OVPRINTCONF_TOOL_TABLES_H
