/* The block recorder of the crash test: a FUSE file system of two files.
 *
 *   image  one backing image file, served as it stands. A loop device is
 *          attached to it (losetup --direct-io=off), so every write the file
 *          system on the loop device sends arrives here, and every flush
 *          arrives as an fsync of this file.
 *   mark   anything written here is logged as a mark: the test says "the
 *          tool has ended" through it, in order with the writes.
 *
 * Each write (offset, length, data), each fsync and each mark is appended to
 * the log in the order it arrives. The daemon runs single-threaded with
 * direct I/O and no writeback cache, so that order is the device's order: no
 * page cache of ours reorders, merges or delays a write.
 *
 * usage: crash_recorder IMAGE LOG MOUNTPOINT
 * Log record: a header {uint32 kind, uint32 zero, uint64 offset, uint64
 * length} in host byte order, then length bytes of data for writes and marks.
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "crash_log.h"

static int g_image = -1;
static FILE* g_log;

static const char kImage[] = "/image";
static const char kMark[] = "/mark";

/* A log that cannot be written makes the recording worthless: stop at once,
 * and the test sees the loop device fail. */
static void LogRecord(uint32_t kind, uint64_t offset, const void* data, uint64_t length) {
    struct crash_record header = {kind, 0, offset, length};
    if (fwrite(&header, sizeof header, 1, g_log) != 1 || (length && fwrite(data, length, 1, g_log) != 1)) {
        perror("crash_recorder: log");
        abort();
    }
}

static int DoGetattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (strcmp(path, kImage) == 0) {
        struct stat image;
        if (fstat(g_image, &image) != 0) return -errno;
        st->st_mode = S_IFREG | 0600;
        st->st_nlink = 1;
        st->st_size = image.st_size;
        return 0;
    }
    if (strcmp(path, kMark) == 0) {
        st->st_mode = S_IFREG | 0200;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

static int DoReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                     enum fuse_readdir_flags flags) {
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0) return -ENOENT;
    fill(buf, ".", NULL, 0, 0);
    fill(buf, "..", NULL, 0, 0);
    fill(buf, kImage + 1, NULL, 0, 0);
    fill(buf, kMark + 1, NULL, 0, 0);
    return 0;
}

static int DoOpen(const char* path, struct fuse_file_info* fi) {
    if (strcmp(path, kImage) != 0 && strcmp(path, kMark) != 0) return -ENOENT;
    /* Every write reaches us as it is made, none through a page cache. */
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

/* Truncation on open (a shell's > on the mark) is no change of the image. */
static int DoTruncate(const char* path, off_t size, struct fuse_file_info* fi) {
    (void)size;
    (void)fi;
    return strcmp(path, kMark) == 0 ? 0 : -EPERM;
}

static int DoRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)fi;
    if (strcmp(path, kImage) != 0) return -EINVAL;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(g_image, buf + done, size - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -errno;
        if (n == 0) break;
        done += (size_t)n;
    }
    return (int)done;
}

static int DoWrite(const char* path, const char* buf, size_t size, off_t offset, struct fuse_file_info* fi) {
    (void)fi;
    if (strcmp(path, kMark) == 0) {
        LogRecord(CRASH_MARK, 0, buf, size);
        return (int)size;
    }
    if (strcmp(path, kImage) != 0) return -EINVAL;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(g_image, buf + done, size - done, offset + (off_t)done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? -errno : -EIO;
        done += (size_t)n;
    }
    LogRecord(CRASH_WRITE, (uint64_t)offset, buf, size);
    return (int)size;
}

/* A flush of the loop device: what came before it is on the disk. */
static int DoFsync(const char* path, int datasync, struct fuse_file_info* fi) {
    (void)datasync;
    (void)fi;
    if (strcmp(path, kImage) != 0) return 0;
    LogRecord(CRASH_FLUSH, 0, NULL, 0);
    /* The log is what the replay reads: in the kernel's page cache before
     * the flush is answered, so that a killed recorder still leaves it. */
    if (fflush(g_log) != 0) return -EIO;
    return 0;
}

/* A discard or zeroing of a range: logged as a write of zeros, what a
 * device that honours it leaves. */
static int DoFallocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi) {
    (void)fi;
    if (strcmp(path, kImage) != 0) return -EINVAL;
    if (!(mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE))) return -EOPNOTSUPP;
    if (fallocate(g_image, mode, offset, length) != 0) return -errno;
    char* zeros = calloc(1, (size_t)length);
    if (!zeros) return -ENOMEM;
    LogRecord(CRASH_WRITE, (uint64_t)offset, zeros, (uint64_t)length);
    free(zeros);
    return 0;
}

/* Large writes of the loop device arrive whole where the kernel allows. */
static void* DoInit(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    conn->max_write = 1U << 20;
    cfg->direct_io = 1;
    cfg->kernel_cache = 0;
    return NULL;
}

static const struct fuse_operations kOperations = {
    .init = DoInit,
    .getattr = DoGetattr,
    .readdir = DoReaddir,
    .open = DoOpen,
    .truncate = DoTruncate,
    .read = DoRead,
    .write = DoWrite,
    .fsync = DoFsync,
    .fallocate = DoFallocate,
};

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: crash_recorder IMAGE LOG MOUNTPOINT\n");
        return 2;
    }
    g_image = open(argv[1], O_RDWR | O_CLOEXEC);
    if (g_image < 0) {
        perror(argv[1]);
        return 1;
    }
    g_log = fopen(argv[2], "wxe");
    if (!g_log) {
        perror(argv[2]);
        return 1;
    }
    /* Foreground, one thread, no page cache of the kernel's for our files. */
    char* args[] = {argv[0], "-f", "-s", "-o", "fsname=crash_recorder", argv[3], NULL};
    const int status = fuse_main(6, args, &kOperations, NULL);
    if (fclose(g_log) != 0) return 1;
    return status;
}
