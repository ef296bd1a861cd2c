/*
 * Forks the test process to run a callback apart from it, then judges from waitpid how the child
 * ended. To kill at a chosen point, the child sends one byte through a pipe and the parent waits
 * for it before sending SIGKILL. Failures are added to the running test as well as returned.
 */
#include "tests/control/child_process.h"

#include <fstream>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

int exitCodeOfChild(const std::function<int()> &child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
        // _exit skips the exit handlers and unflushed stdio buffers copied from the parent, which
        // would otherwise take effect twice.
        _exit(child());
    }
    if (pid < 0) {
        ADD_FAILURE() << "no child process";
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "the child was lost";
        return -1;
    }
    if (WIFSIGNALED(status)) {
        ADD_FAILURE() << "the child was ended by signal " << WTERMSIG(status)
                      << (WTERMSIG(status) == SIGALRM ? " (it blocked)" : "");
        return -1;
    }
    // Only the low eight bits survive: a child returning 256 gives 0, and one returning -1 gives
    // 255.
    return WEXITSTATUS(status);
}

bool killChildWhenReady(const std::function<void(const std::function<void()> &ready)> &child)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "no pipe to the child";
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        alarm(20);
        child([fd = fds[1]] {
            const char byte = 'r';
            if (write(fd, &byte, 1) == 1)
                for (;;)
                    pause();
            _exit(2);
        });
        _exit(1); // it never said it was ready
    }
    // While this copy stayed open, the read below would never see end of file from a child that
    // died early.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        ADD_FAILURE() << "no child process";
        return false;
    }
    char byte = 0;
    ssize_t n;
    do
        n = read(fds[0], &byte, 1);
    while (n < 0 && errno == EINTR);
    close(fds[0]);
    const bool ready = n == 1;
    if (ready)
        kill(pid, SIGKILL);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        ADD_FAILURE() << "the child was lost";
        return false;
    }
    if (!ready || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
        ADD_FAILURE() << "the child ended before it was killed: "
                      << (WIFSIGNALED(status) ? "signal " : "exit code ")
                      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
        return false;
    }
    return true;
}

std::uint64_t addressSpaceInUse()
{
    // The first field is the total size in pages: 1000 pages of 4096 bytes give 4096000.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
}
