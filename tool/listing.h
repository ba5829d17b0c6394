// The listing printed for a call without arguments.
#ifndef OVPRINTCONF_TOOL_LISTING_H
#define OVPRINTCONF_TOOL_LISTING_H

#include "src_header/ovfiletool.h"

// Prints the two default file paths of the printer and every option with
// its choices, as the model lists leave them. Returns 0, or ERR_OPEN_FILE
// (reported) when standard output cannot take it.
int PrintUsage(const char* pszProgramName, const RcInfo* pRcInfo);

#endif  // OVPRINTCONF_TOOL_LISTING_H
