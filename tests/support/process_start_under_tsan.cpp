// Under ThreadSanitizer, a child process that QProcess starts is forked, not cloned into the
// parent's memory.
//
// Qt starts its children with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it execs, on the same thread state as the thread that started it, and what
// ThreadSanitizer's hooks record there in the child stays behind in the parent. From then on
// that thread's mutexes go unseen (a lock taken on it is not a lock to ThreadSanitizer), and
// every hand-over between it and another thread is reported as a data race: the recorder's
// buffers queued under the device's mutex, for one, after a test ran pactl or started a sound
// server. fork() is hooked by ThreadSanitizer and gives the child memory of its own; the rest
// is what clone() would have done: the child runs the function and exits with its result,
// and the pidfd Qt asked for is opened.
//
// A definition in the test program comes before the C library's for Qt's calls. Only builds
// with ThreadSanitizer have it; every other clone() goes through unchanged.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>

extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    pid_t *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    pid_t *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    if ((flags & CLONE_VM) && (flags & CLONE_VFORK) && !(flags & CLONE_THREAD)) {
        const pid_t pid = fork();
        if (pid == 0)
            _exit(fn(arg));
        if (pid > 0 && (flags & CLONE_PIDFD)) {
            const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0)
                return -1;
            *parentTid = pidfd;
        }
        return pid;
    }
    using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
