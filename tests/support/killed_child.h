#pragma once

// Durability tests: work done in a child process that is then killed with SIGKILL, as a crash or a
// power cut would end it, right after the work reported back.

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace vyn::test {

/// Runs `work` in a child process, waits for its answer, kills the child with SIGKILL and reaps it.
/// Gives whether the work answered true (false also when the child could not be made or answer).
inline bool runInKilledChild(const std::function<bool()>& work) {
    int ready[2];
    if (pipe(ready) != 0)
        return false;
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        close(ready[0]);
        const char answer = work() ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        for (;;)
            pause(); // killed here, with whatever the work left open
    }
    close(ready[1]);
    char answer = 0;
    const bool read = ::read(ready[0], &answer, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    return read && answer == 'y';
}

} // namespace vyn::test
