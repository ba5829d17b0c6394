/* The floor of an update: the system calls a full update run makes (read
 * the capability file and the settings file, look for leftovers, set the
 * ending signals' handler, write a scratch file, check it, sync it and
 * rename it over the settings file), made by a minimal C program that does
 * nothing else. The tool's instructions beyond this program's are its own
 * work.
 * usage: update_floor FUNC_FILE RC_FILE */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

static char g_buf[16384];

static void on_signal(int sig) { (void)sig; }

/* Opened as the tool opens a file it reads: by path, then checked. */
static int open_checked(const char *path) {
    struct stat st;
    char proc[64];
    int path_fd = open(path, O_RDONLY | O_CLOEXEC | O_PATH);
    if (path_fd < 0 || fstat(path_fd, &st) != 0) exit(1);
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", path_fd);
    int fd = open(proc, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    close(path_fd);
    if (fd < 0) exit(1);
    return fd;
}

static void read_all(int fd) {
    while (read(fd, g_buf, sizeof g_buf) > 0) {
    }
}

static void pread_all(int fd) {
    off_t at = 0;
    ssize_t n;
    while ((n = pread(fd, g_buf, sizeof g_buf, at)) > 0) at += n;
}

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    const char *rc = argv[2];
    struct stat st;
    int func = open_checked(argv[1]);
    read_all(func);
    close(func);

    int fd = open_checked(rc);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || stat(rc, &st) != 0 || fstat(fd, &st) != 0) return 1;
    pread_all(fd);
    ssize_t size = pread(fd, g_buf, sizeof g_buf, 0);
    if (size < 0) return 1;
    read_all(fd);

    char dir[4096];
    snprintf(dir, sizeof dir, "%s", rc);
    char *slash = strrchr(dir, '/');
    if (slash == NULL) return 2;
    *slash = '\0';
    DIR *d = opendir(dir);
    if (d == NULL) return 1;
    while (readdir(d) != NULL) {
    }
    closedir(d);

    sigset_t all, old;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &old);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    action.sa_flags = SA_RESETHAND;
    sigfillset(&action.sa_mask);
    const int named[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                         SIGXCPU, SIGXFSZ, SIGPROF, SIGVTALRM, SIGPOLL, SIGPWR,  SIGSTKFLT};
    for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) sigaction(named[i], &action, NULL);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &action, NULL);

    char scratch[4200];
    snprintf(scratch, sizeof scratch, "%s.ovprintconf-new.XXXXXX", rc);
    int out = mkostemp(scratch, O_CLOEXEC);
    if (out < 0 || flock(out, LOCK_EX | LOCK_NB) != 0 || fstat(out, &st) != 0 || lstat(scratch, &st) != 0) return 1;
    int lock = fcntl(out, F_DUPFD_CLOEXEC, 0);
    sigprocmask(SIG_SETMASK, &old, NULL);
    if (write(out, g_buf, (size_t)size) != size) return 1;
    (void)listxattr(rc, NULL, 0);
    (void)fremovexattr(out, "system.posix_acl_access");
    if (fstat(out, &st) != 0 || fchmod(out, 0644) != 0 || fsync(out) != 0 || close(out) != 0) return 1;
    if (stat(rc, &st) != 0) return 1;
    pread_all(fd);
    if (rename(scratch, rc) != 0) return 1;
    close(lock);
    int dir_fd = open(dir, O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (dir_fd < 0 || fsync(dir_fd) != 0) return 1;
    close(dir_fd);
    close(fd);
    return 0;
}
