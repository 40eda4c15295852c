// A file system that refuses locks, as a network share without a lock service does: loaded before everything
// else (LD_PRELOAD), it makes fcntl's lock commands, flock and lockf fail with the error that
// BRIVOLA_TEST_LOCKS_ERRNO names (ENOLCK, EINVAL, EOPNOTSUPP, ENOSYS or EBADF). With BRIVOLA_TEST_NO_EXCL set to
// a folder, an exclusive creation (O_CREAT | O_EXCL) of a file in that folder (or below) fails too (EACCES), as in a folder
// where no file can be made, whoever runs the program. Everything else goes to the C library.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int lockErrno()
{
    static const int code = [] {
        const char* name = std::getenv("BRIVOLA_TEST_LOCKS_ERRNO");
        if (!name || !*name)
            return 0;
        static const struct {
            const char* name;
            int code;
        } known[] = {{"ENOLCK", ENOLCK}, {"EINVAL", EINVAL}, {"EOPNOTSUPP", EOPNOTSUPP}, {"ENOSYS", ENOSYS},
                     {"EBADF", EBADF}};
        for (const auto& k : known)
            if (std::strcmp(name, k.name) == 0)
                return k.code;
        return ENOLCK;
    }();
    return code;
}

bool isLockCommand(int cmd)
{
    switch (cmd) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
        return true;
    default:
        return false;
    }
}

// Whether an exclusive creation of `path` is refused: it lies in the folder BRIVOLA_TEST_NO_EXCL names (or
// in a folder within it).
bool exclusiveRefused(const char* path, int flags)
{
    if ((flags & (O_CREAT | O_EXCL)) != (O_CREAT | O_EXCL) || !path)
        return false;
    const char* folder = std::getenv("BRIVOLA_TEST_NO_EXCL");
    if (!folder || !*folder)
        return false;
    size_t n = std::strlen(folder);
    while (n > 1 && folder[n - 1] == '/')
        --n;
    return std::strncmp(path, folder, n) == 0 && path[n] == '/';
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int refuse(int code)
{
    errno = code;
    return -1;
}

using Fcntl = int (*)(int, int, ...);
using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

int callFcntl(const char* name, int fd, int cmd, void* arg)
{
    if (isLockCommand(cmd) && lockErrno() != 0)
        return refuse(lockErrno());
    static Fcntl real = next<Fcntl>("fcntl");
    static Fcntl real64 = next<Fcntl>("fcntl64");
    const Fcntl f = std::strcmp(name, "fcntl64") == 0 && real64 ? real64 : real;
    return f(fd, cmd, arg);
}

mode_t modeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(ap, unsigned)) : 0;
}

}  // namespace

extern "C" {

int fcntl(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return callFcntl("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list ap;
    va_start(ap, cmd);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    return callFcntl("fcntl64", fd, cmd, arg);
}

int flock(int fd, int operation)
{
    if (lockErrno() != 0)
        return refuse(lockErrno());
    static auto real = next<int (*)(int, int)>("flock");
    return real(fd, operation);
}

int lockf(int fd, int cmd, off_t len)
{
    if (lockErrno() != 0)
        return refuse(lockErrno());
    static auto real = next<int (*)(int, int, off_t)>("lockf");
    return real(fd, cmd, len);
}

int lockf64(int fd, int cmd, off_t len)
{
    if (lockErrno() != 0)
        return refuse(lockErrno());
    static auto real = next<int (*)(int, int, off_t)>("lockf64");
    return real(fd, cmd, len);
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (exclusiveRefused(path, flags))
        return refuse(EACCES);
    static Open real = next<Open>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (exclusiveRefused(path, flags))
        return refuse(EACCES);
    static Open real = next<Open>("open64");
    return real(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (exclusiveRefused(path, flags))
        return refuse(EACCES);
    static OpenAt real = next<OpenAt>("openat");
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = modeOf(flags, ap);
    va_end(ap);
    if (exclusiveRefused(path, flags))
        return refuse(EACCES);
    static OpenAt real = next<OpenAt>("openat64");
    return real(dir, path, flags, mode);
}

}  // extern "C"
