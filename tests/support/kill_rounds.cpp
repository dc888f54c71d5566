/*
 * Forks a child that repeats a step until SIGKILL, and counts its finished steps from the bytes it
 * leaves in a pipe. Calibrate turns such a count into a time per step, from which Round draws its
 * delays, so Calibrate belongs first.
 */
#include "tests/support/kill_rounds.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

long KillRounds::Run(const std::function<bool()>& setup, const std::function<void()>& step,
                     std::chrono::microseconds delay) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[0]);
        // _exit skips the exit handlers and buffered output inherited from the test program. The
        // parent then reads end of stream and steps stays -1.
        if (!setup()) _exit(3);
        // One byte when ready, then one per finished step (dropped when the pipe is full).
        char ready = 'r';
        if (write(fds[1], &ready, 1) != 1) _exit(4);
        // From here a full pipe drops bytes instead of stalling the loop, so the count can be too
        // low.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        for (;;) {
            step();
            char done = 's';
            [[maybe_unused]] ssize_t ignored = write(fds[1], &done, 1);
        }
    }
    // While the parent held this end open, its reads would never reach end of stream.
    close(fds[1]);
    char ready = 0;
    long steps = -1;
    if (read(fds[0], &ready, 1) == 1) {
        std::this_thread::sleep_for(delay);
        kill(pid, SIGKILL);
        steps = 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    char buffer[4096];
    ssize_t n;
    while (steps >= 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0) steps += n;
    close(fds[0]);
    bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return killed ? steps : -1;
}

bool KillRounds::Calibrate(const std::function<bool()>& setup, const std::function<void()>& step) {
    const auto span = std::chrono::milliseconds(300);
    long steps = Run(setup, step, span);
    if (steps < 0) return false;
    // 600 steps in 300 ms give 500 microseconds; no finished step counts as one, giving 300 ms.
    stepTime_ =
        std::max(std::chrono::microseconds(200),
                 std::chrono::duration_cast<std::chrono::microseconds>(span) / std::max(1L, steps));
    return true;
}

bool KillRounds::Round(const std::function<bool()>& setup, const std::function<void()>& step) {
    std::uniform_int_distribution<long> pick(0, 2 * stepTime_.count());
    return Run(setup, step, std::chrono::microseconds(pick(random_))) >= 0;
}
