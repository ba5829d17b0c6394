// Shared by the fuzz targets: inputs as streams, a quiet standard error.
#ifndef OVPRINTCONF_FUZZ_SUPPORT_H
#define OVPRINTCONF_FUZZ_SUPPORT_H

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src_header/ovfiletool_internal.h"

namespace ovfuzz {

// Reports of refused input are expected by the thousand; keep them off the
// fuzzer's output.
inline void SilenceStderr() {
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) ::dup2(fd, 2);
}

// The bytes as a read-only stream, empty input included.
inline ov::FilePtr StreamOf(const uint8_t* data, size_t size) {
    if (size == 0) return ov::FilePtr(std::fopen("/dev/null", "r"));
    return ov::FilePtr(::fmemopen(const_cast<uint8_t*>(data), size, "r"));
}

// Stops the fuzzer with a finding when an invariant does not hold.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stdout, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace ovfuzz

#endif  // OVPRINTCONF_FUZZ_SUPPORT_H
