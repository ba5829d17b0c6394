// Logs its second argument to the file named by its first, through the
// debug log writer; the tests watch how it ends.
#include "trace/debuglog_internal.h"

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    ov::DebugLogAt(argv[1], "%s", argv[2]);
    return 0;
}
