// Bytes as an open file, for tests, fuzzers and benches: the readers take
// descriptors, and a memory file is one without a file system.
#ifndef OVPRINTCONF_TESTS_SUPPORT_MEMORY_FILE_H
#define OVPRINTCONF_TESTS_SUPPORT_MEMORY_FILE_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "src_header/fdutil.h"

namespace ovtest {

// A descriptor open at the start of a memory file that holds bytes (NUL
// bytes included). Aborts when the system refuses: no test can go on.
inline ov::UniqueFd MemoryFd(std::string_view bytes) {
    ov::UniqueFd fd(::memfd_create("ovprintconf-test", MFD_CLOEXEC));
    if (!fd || !ov::WriteAll(fd.Get(), bytes) || ::lseek(fd.Get(), 0, SEEK_SET) != 0) std::abort();
    return fd;
}

struct StreamCloser {
    void operator()(FILE* fp) const noexcept { (void)std::fclose(fp); }
};
using StreamPtr = std::unique_ptr<FILE, StreamCloser>;

// The bytes as a read-only stream, for the C interface's ReadLine; they
// must outlive it.
inline StreamPtr MemoryStream(std::string_view bytes) {
    // fmemopen of an empty buffer is not portable: that reads /dev/null.
    if (bytes.empty()) return StreamPtr(std::fopen("/dev/null", "re"));
    return StreamPtr(::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r"));
}

}  // namespace ovtest

#endif  // OVPRINTCONF_TESTS_SUPPORT_MEMORY_FILE_H
