/*
 * Trace points and the debug log writer.
 *
 * DebugTrace is the hook every trace point of the tool calls; it discards
 * its message, so a run with trace points behaves exactly as one without.
 * DebugLog appends to the debug log file for the driver's other programs.
 */
#ifndef OVPRINTCONF_DEBUGTRACE_H
#define OVPRINTCONF_DEBUGTRACE_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define OV_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define OV_PRINTF_LIKE(fmt, args)
#endif

/* Takes a printf format and its arguments; returns 0 and has no effect. */
int DebugTrace(const char* pszFormat, ...) OV_PRINTF_LIKE(1, 2);

/* Appends the formatted message to "/tmp/ovinkjet_lprng_debuglog.txt" and
 * flushes it; returns the number of characters written. The file is opened
 * on the first call and stays open. When it cannot be opened or written,
 * prints a message on standard output and ends the process with status 1. */
int DebugLog(const char* pszFormat, ...) OV_PRINTF_LIKE(1, 2);

#ifdef __cplusplus
}
#endif

#endif /* OVPRINTCONF_DEBUGTRACE_H */
