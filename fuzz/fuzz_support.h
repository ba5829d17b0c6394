// Shared by the fuzz targets: inputs as streams, invariant checks.
#ifndef OVPRINTCONF_FUZZ_SUPPORT_H
#define OVPRINTCONF_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src_header/ovfiletool_internal.h"

namespace ovfuzz {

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
