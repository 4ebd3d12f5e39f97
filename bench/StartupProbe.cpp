// Preloaded by bench/startup into the programs it starts (ours and the
// peer alike): the first time the program opens the file named by
// SX_PROBE_PATH (the whole path, or its last part), the monotonic clock in
// nanoseconds is written to the file SX_PROBE_OUT. The bench reads its own
// clock before the start, so the difference is the process's start before
// its first read of the source: loading, relocations, static initialisers,
// the application object, whatever a program does before it looks at the
// image.

// The open() functions below replace the C library's; its fortified
// inline wrappers would stand in their way.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool noted = false;

void Note(const char *path)
{
    if (noted || !path)
        return;
    const char *wanted = std::getenv("SX_PROBE_PATH");
    const char *out = std::getenv("SX_PROBE_OUT");
    if (!wanted || !out)
        return;
    const char *last = std::strrchr(path, '/');
    if (std::strcmp(path, wanted) != 0 && !(last && std::strcmp(last + 1, wanted) == 0))
        return;
    noted = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    using Open = int (*)(const char *, int, ...);
    const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const int fd = realOpen ? realOpen(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : -1;
    if (fd < 0)
        return;
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    if (n > 0 && ::write(fd, text, size_t(n)) != n)
        std::fprintf(stderr, "startup probe: cannot write %s\n", out);
    ::close(fd);
}

mode_t ModeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

template <typename Function>
Function Next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int open(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Note(path);
    static const auto real = Next<int (*)(const char *, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Note(path);
    static const auto real = Next<int (*)(const char *, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Note(path);
    static const auto real = Next<int (*)(int, const char *, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char *path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = ModeOf(flags, args);
    va_end(args);
    Note(path);
    static const auto real = Next<int (*)(int, const char *, int, ...)>("openat64");
    return real(folder, path, flags, mode);
}

} // extern "C"
