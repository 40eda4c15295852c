/* A layer under the file calls, preloaded into a test program (LD_PRELOAD): once armed, it counts the calls
 * that change files (write, pwrite, rename, link, unlink, truncate, sync, mkdir, rmdir, creating opens ...)
 * on regular files and on paths below BRIVOLA_ROOT, and at the Nth one either ends the process at once, as a
 * killed program or a power cut would (_exit, nothing flushed, no destructor run), or makes that call fail
 * with EIO or ENOSPC. A full disk (ENOSPC, "lasting") keeps refusing every call that needs room from the Nth
 * on, while removals and syncs still work. Syncs never wait for the disk.
 *
 * The test program arms it through brivola_fault_arm(), found with dlsym: a program that runs without the
 * layer finds no such function. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#define STOP_EXIT_CODE 86

static int g_armed = 0;
static long g_at = 0;     /* the call that stops or fails, from 1 */
static long g_count = 0;  /* calls counted since armed */
static int g_error = 0;   /* 0: stop; else the errno of the failing call */
static int g_lasting = 0; /* the failure lasts for every call that needs room */
static char g_root[4096];
static size_t g_rootLength = 0;

__attribute__((visibility("default"))) void brivola_fault_arm(long at, int error, int lasting)
{
    const char* root = getenv("BRIVOLA_ROOT");
    g_rootLength = 0;
    if (root && strlen(root) < sizeof g_root - 1) {
        strcpy(g_root, root);
        g_rootLength = strlen(g_root);
    }
    g_at = at;
    g_error = error;
    g_lasting = lasting;
    g_count = 0;
    g_armed = 1;
}

__attribute__((visibility("default"))) long brivola_fault_disarm(void)
{
    g_armed = 0;
    return g_count;
}

__attribute__((visibility("default"))) long brivola_fault_calls(void) { return g_count; }

#define REAL(name)                                                                                              \
    static __typeof__(&name) real_##name;                                                                       \
    if (!real_##name)                                                                                           \
    real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int inRoot(const char* path)
{
    if (!path || g_rootLength == 0)
        return 0;
    if (path[0] != '/')
        return 1; /* relative: the tests work below the root */
    return strncmp(path, g_root, g_rootLength) == 0 && (path[g_rootLength] == '/' || path[g_rootLength] == 0);
}

static int regularFd(int fd)
{
    struct stat st;
    return fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

/* Whether the call fails (errno set); ends the process at the stopping call. `room`: the call needs room. With
 * BRIVOLA_FAULT_TRACE=N, each call counted in the run that stops or fails at call N is named on the standard
 * error. */
static int hitAt(const char* name, int counted, int room)
{
    if (!g_armed || !counted)
        return 0;
    ++g_count;
    const char* trace = getenv("BRIVOLA_FAULT_TRACE");
    if (trace && atol(trace) == g_at) {
        char line[128];
        const int n = snprintf(line, sizeof line, "fault layer: call %ld %s\n", g_count, name);
        if (n > 0) {
            static __typeof__(&write) real;
            if (!real)
                real = (__typeof__(&write))dlsym(RTLD_NEXT, "write");
            real(2, line, (size_t)n);
        }
    }
    if (g_count < g_at)
        return 0;
    if (g_count == g_at) {
        if (g_error == 0)
            _exit(STOP_EXIT_CODE);
        errno = g_error;
        return 1;
    }
    if (g_lasting && room && g_error) {
        errno = g_error;
        return 1;
    }
    return 0;
}

#define hit(counted, room) hitAt(__func__, counted, room)

ssize_t write(int fd, const void* buf, size_t n)
{
    REAL(write);
    if (hit(g_armed && regularFd(fd), 1))
        return -1;
    return real_write(fd, buf, n);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at)
{
    REAL(pwrite);
    if (hit(g_armed && regularFd(fd), 1))
        return -1;
    return real_pwrite(fd, buf, n, at);
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at)
{
    REAL(pwrite64);
    if (hit(g_armed && regularFd(fd), 1))
        return -1;
    return real_pwrite64(fd, buf, n, at);
}

ssize_t writev(int fd, const struct iovec* v, int n)
{
    REAL(writev);
    if (hit(g_armed && regularFd(fd), 1))
        return -1;
    return real_writev(fd, v, n);
}

ssize_t pwritev(int fd, const struct iovec* v, int n, off_t at)
{
    REAL(pwritev);
    if (hit(g_armed && regularFd(fd), 1))
        return -1;
    return real_pwritev(fd, v, n, at);
}

static int truncateNeedsRoom(int fd, off_t length)
{
    struct stat st;
    return fstat(fd, &st) != 0 || length > st.st_size;
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    if (hit(g_armed && regularFd(fd), g_armed && truncateNeedsRoom(fd, length)))
        return -1;
    return real_ftruncate(fd, length);
}

int ftruncate64(int fd, off_t length)
{
    REAL(ftruncate64);
    if (hit(g_armed && regularFd(fd), g_armed && truncateNeedsRoom(fd, length)))
        return -1;
    return real_ftruncate64(fd, length);
}

int truncate(const char* path, off_t length)
{
    REAL(truncate);
    if (hit(inRoot(path), 1))
        return -1;
    return real_truncate(path, length);
}

/* A sync is counted and may fail, but does not wait for the disk: the tests stop processes, they do not cut the
 * power, and a shared machine's disk would make every sync slow. */
int fsync(int fd)
{
    if (hit(g_armed && fd >= 0, 0))
        return -1;
    return fd >= 0 ? 0 : (errno = EBADF, -1);
}

int fdatasync(int fd)
{
    if (hit(g_armed && fd >= 0, 0))
        return -1;
    return fd >= 0 ? 0 : (errno = EBADF, -1);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    if (hit(inRoot(from) || inRoot(to), 0))
        return -1;
    return real_rename(from, to);
}

int renameat(int a, const char* from, int b, const char* to)
{
    REAL(renameat);
    if (hit(inRoot(from) || inRoot(to), 0))
        return -1;
    return real_renameat(a, from, b, to);
}

int renameat2(int a, const char* from, int b, const char* to, unsigned flags)
{
    REAL(renameat2);
    if (hit(inRoot(from) || inRoot(to), 0))
        return -1;
    return real_renameat2(a, from, b, to, flags);
}

int link(const char* from, const char* to)
{
    REAL(link);
    if (hit(inRoot(to), 1))
        return -1;
    return real_link(from, to);
}

int linkat(int a, const char* from, int b, const char* to, int flags)
{
    REAL(linkat);
    if (hit(inRoot(to), 1))
        return -1;
    return real_linkat(a, from, b, to, flags);
}

int unlink(const char* path)
{
    REAL(unlink);
    if (hit(inRoot(path), 0))
        return -1;
    return real_unlink(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    REAL(unlinkat);
    if (hit(inRoot(path), 0))
        return -1;
    return real_unlinkat(dir, path, flags);
}

int remove(const char* path)
{
    REAL(remove);
    if (hit(inRoot(path), 0))
        return -1;
    return real_remove(path);
}

int rmdir(const char* path)
{
    REAL(rmdir);
    if (hit(inRoot(path), 0))
        return -1;
    return real_rmdir(path);
}

int mkdir(const char* path, mode_t mode)
{
    REAL(mkdir);
    if (hit(inRoot(path), 1))
        return -1;
    return real_mkdir(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode)
{
    REAL(mkdirat);
    if (hit(inRoot(path), 1))
        return -1;
    return real_mkdirat(dir, path, mode);
}

char* mkdtemp(char* pattern)
{
    REAL(mkdtemp);
    if (hit(inRoot(pattern), 1))
        return NULL;
    return real_mkdtemp(pattern);
}

int mkstemp(char* pattern)
{
    REAL(mkstemp);
    if (hit(inRoot(pattern), 1))
        return -1;
    return real_mkstemp(pattern);
}

int mkostemp(char* pattern, int flags)
{
    REAL(mkostemp);
    if (hit(inRoot(pattern), 1))
        return -1;
    return real_mkostemp(pattern, flags);
}

int mkstemps(char* pattern, int suffix)
{
    REAL(mkstemps);
    if (hit(inRoot(pattern), 1))
        return -1;
    return real_mkstemps(pattern, suffix);
}

int mkostemps(char* pattern, int suffix, int flags)
{
    REAL(mkostemps);
    if (hit(inRoot(pattern), 1))
        return -1;
    return real_mkostemps(pattern, suffix, flags);
}

/* An open that makes or empties a file; O_TMPFILE makes an unnamed one. */
static int changes(int flags) { return (flags & (O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

static mode_t modeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...)
{
    REAL(open);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (hit(changes(flags) && inRoot(path), 1))
        return -1;
    return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    REAL(open64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (hit(changes(flags) && inRoot(path), 1))
        return -1;
    return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    REAL(openat);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (hit(changes(flags) && inRoot(path), 1))
        return -1;
    return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    REAL(openat64);
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (hit(changes(flags) && inRoot(path), 1))
        return -1;
    return real_openat64(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode)
{
    REAL(creat);
    if (hit(inRoot(path), 1))
        return -1;
    return real_creat(path, mode);
}
