// Reads one file with one of the two readers, REPEAT times, and prints the
// mean read in seconds of CPU time (user and system: on a shared virtual
// machine, wall time also counts the time other guests hold the CPU). The
// bench runner starts one process per input and reads its peak memory.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src_header/funcfile.h"
#include "src_header/ovfiletool.h"
#include "src_header/paramtable.h"

int main(int argc, char** argv) {
    const bool bRc = argc >= 3 && std::strcmp(argv[1], "rc") == 0;
    if (argc < 3 || argc > 4 || (!bRc && std::strcmp(argv[1], "func") != 0)) {
        std::fprintf(stderr, "usage: reader_scale rc|func FILE [REPEAT]\n");
        return 2;
    }
    const int nRepeat = argc == 4 ? std::atoi(argv[3]) : 1;
    timespec start{};
    timespec end{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    for (int i = 0; i < nRepeat; ++i) {
        ov::ResetRcInfo();
        const int result = bRc ? LoadRcFile(argv[2], &g_RcInfo) : LoadFuncFile(argv[2], &g_RcInfo);
        if (result != 0) return result;
    }
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    const double total =
        static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
    std::printf("%.9f\n", total / nRepeat);
    return 0;
}
