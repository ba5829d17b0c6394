// Reads one file with one of the two readers and prints the seconds it took.
// The bench runner starts one process per input and reads its peak memory.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "src_header/ovfiletool.h"
#include "tool/ovprintconf.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "rc") != 0 && std::strcmp(argv[1], "func") != 0)) {
        std::fprintf(stderr, "usage: reader_scale rc|func FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int result =
        std::strcmp(argv[1], "rc") == 0 ? LoadRcFile(argv[2], &g_RcInfo) : LoadFuncFile(argv[2], &g_RcInfo);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::printf("%.9f\n", elapsed.count());
    return result;
}
