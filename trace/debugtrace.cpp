/*
 * Defines the trace hook as a no-op.
 */
#include "trace/debugtrace.h"

// Callers still evaluate their arguments, side effects included.
int DebugTrace(const char* /*pszFormat*/, ...) { return 0; }
