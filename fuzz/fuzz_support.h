// Shared by the fuzz targets: inputs as files, invariant checks.
#ifndef OVPRINTCONF_FUZZ_SUPPORT_H
#define OVPRINTCONF_FUZZ_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "src_header/fdutil.h"
#include "src_header/paramtable.h"
#include "src_header/rcfile.h"
#include "tests/support/memory_file.h"

namespace ovfuzz {

// The bytes as an open file, empty input included.
inline ov::UniqueFd FileOf(const uint8_t* data, size_t size) {
    return ovtest::MemoryFd({reinterpret_cast<const char*>(data), size});
}

// Stops the fuzzer with a finding when an invariant does not hold.
inline void Check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stdout, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace ovfuzz

#endif  // OVPRINTCONF_FUZZ_SUPPORT_H
