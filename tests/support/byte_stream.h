// A read stream over bytes in memory, for the tests, the fuzzers and the
// benchmarks that feed the readers without a file.
#ifndef OVPRINTCONF_TESTS_SUPPORT_BYTE_STREAM_H
#define OVPRINTCONF_TESTS_SUPPORT_BYTE_STREAM_H

#include <cstdio>
#include <string_view>

#include "src_header/fileutil.h"

namespace ovtest {

// The bytes (NUL bytes included) as a read-only stream; they must outlive
// it. fmemopen of an empty buffer is not portable: that reads /dev/null.
inline ov::FilePtr StreamOfBytes(std::string_view bytes) {
    if (bytes.empty()) return ov::FilePtr(std::fopen("/dev/null", "r"));
    // Opened for reading only: the buffer is never written.
    return ov::FilePtr(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

}  // namespace ovtest

#endif  // OVPRINTCONF_TESTS_SUPPORT_BYTE_STREAM_H
