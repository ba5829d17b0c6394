/* The log the crash test's recorder writes and its replayer reads. */
#ifndef OVPRINTCONF_TESTS_CRASH_LOG_H
#define OVPRINTCONF_TESTS_CRASH_LOG_H

#include <stdint.h>

enum {
    CRASH_WRITE = 1, /* offset, length, then the data */
    CRASH_FLUSH = 2, /* everything written before it is on the disk */
    CRASH_MARK = 3   /* a note of the test's, length bytes of text */
};

struct crash_record {
    uint32_t kind;
    uint32_t zero;
    uint64_t offset;
    uint64_t length;
};

#endif
