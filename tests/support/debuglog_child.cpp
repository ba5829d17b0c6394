// Logs its second argument to the file named by its first, through the
// debug log writer; the tests watch how it ends.
#include <cstdarg>

#include "trace/debuglog_internal.h"

namespace {
int LogTo(const char* path, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = ov::DebugLogTo(path, format, args);
    va_end(args);
    return n;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    LogTo(argv[1], "%s", argv[2]);
    return 0;
}
