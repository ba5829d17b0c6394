// The line input both file readers share: ReadLine and RemoveBlanks (in the
// C interface), and the loop that applies the line rules.
#ifndef OVPRINTCONF_LINES_H
#define OVPRINTCONF_LINES_H

#include <cstdio>

#include "src_header/ovfiletool.h"

namespace ov {

// Lines (or pieces of at most RC_LINE_SIZE - 1 characters) without their
// newline, blanks removed, empty and comment lines skipped. Calls
// onLine(line) for every other line and stops at the first non-zero result,
// which it returns; 0 at the end.
template <typename OnLine>
int ForEachLine(FILE* fp, OnLine&& onLine) {
    char szLine[RC_LINE_SIZE];
    while (ReadLine(szLine, sizeof szLine, fp)) {
        RemoveBlanks(szLine);
        if (szLine[0] == '\0' || szLine[0] == '#') continue;
        if (const int nResult = onLine(szLine)) return nResult;
    }
    return 0;
}

}  // namespace ov

#endif  // OVPRINTCONF_LINES_H
