// Runs a command and reports the CPU it used, children included, as the kernel accounts it at
// its exit; with --interrupt-after it is sent SIGINT after that many seconds, which is how a
// recorder such as parecord is told to finish its file.
//
//   child_cpu [--interrupt-after SECONDS] [--report FILE] -- COMMAND [ARG...]
//
// The report (key=value lines) goes to FILE, or to standard error, so the command keeps
// standard output to itself.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    double interruptAfter = -1;
    const char *reportPath = nullptr;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--interrupt-after" && i + 1 < argc)
            interruptAfter = std::atof(argv[++i]);
        else if (a == "--report" && i + 1 < argc)
            reportPath = argv[++i];
        else if (a == "--") {
            ++i;
            break;
        } else {
            std::fprintf(stderr, "child_cpu: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (i >= argc) {
        std::fprintf(stderr,
                     "usage: %s [--interrupt-after SECONDS] [--report FILE] -- COMMAND...\n",
                     argv[0]);
        return 2;
    }

    const double started = now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("child_cpu: fork");
        return 2;
    }
    if (pid == 0) {
        execvp(argv[i], argv + i);
        std::fprintf(stderr, "child_cpu: cannot run %s: %s\n", argv[i], std::strerror(errno));
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    bool interrupted = false;
    for (;;) {
        const pid_t r =
            wait4(pid, &status, interruptAfter >= 0 && !interrupted ? WNOHANG : 0, &usage);
        if (r == pid)
            break;
        if (r < 0 && errno != EINTR) {
            std::perror("child_cpu: wait4");
            return 2;
        }
        if (r == 0) {
            if (now() - started >= interruptAfter) {
                kill(pid, SIGINT);
                interrupted = true;
            } else {
                usleep(5000);
            }
        }
    }
    const double wall = now() - started;

    FILE *out = reportPath ? std::fopen(reportPath, "w") : stderr;
    if (!out) {
        std::perror("child_cpu: report");
        return 2;
    }
    std::fprintf(out, "wall_seconds=%.6f\n", wall);
    std::fprintf(out, "user_seconds=%.6f\n", seconds(usage.ru_utime));
    std::fprintf(out, "system_seconds=%.6f\n", seconds(usage.ru_stime));
    std::fprintf(out, "cpu_seconds=%.6f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
    std::fprintf(out, "max_rss_bytes=%ld\n", usage.ru_maxrss * 1024L);
    if (WIFEXITED(status))
        std::fprintf(out, "exit=%d\n", WEXITSTATUS(status));
    else
        std::fprintf(out, "exit=signal%d\n", WTERMSIG(status));
    if (out != stderr)
        std::fclose(out);
    // Interrupted on purpose is a normal end.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return interrupted && WTERMSIG(status) == SIGINT ? 0 : 1;
}
