#include "tests/control/child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

int exitCodeOfChild(const std::function<int()> &child)
{
    const pid_t pid = fork();
    if (pid == 0) {
        alarm(20);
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
    return WEXITSTATUS(status);
}
