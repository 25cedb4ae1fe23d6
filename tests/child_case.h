// Runs one case of the running test program again in a child process, after
// `prepare` has set up the child's environment, and returns what the child
// wrote to one of its standard streams. For cases that need a process of
// their own (no GL driver, no sound server); the case is usually DISABLED_
// so that it runs only here.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace testchild {

struct Outcome {
    bool exited = false;  // exited normally rather than by a signal
    int status = -1;      // its exit status
    std::string printed;  // what it wrote to the stream asked for
};

// `filter` is a gtest filter naming the case; `stream` is STDOUT_FILENO or
// STDERR_FILENO.
inline Outcome runCase(const std::string& filter, int stream,
                       const std::function<void()>& prepare = {}) {
    Outcome outcome;
    int out[2];
    if (pipe(out) != 0) {
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return outcome;
    }
    if (child == 0) {
        dup2(out[1], stream);
        close(out[0]);
        close(out[1]);
        if (prepare) {
            prepare();
        }
        std::string filterArg = "--gtest_filter=" + filter;
        char disabled[] = "--gtest_also_run_disabled_tests";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filterArg.data(), disabled, nullptr};
        execve(self, argv, environ);
        _exit(127);
    }
    close(out[1]);
    char chunk[4096];
    ssize_t n = 0;
    while ((n = read(out[0], chunk, sizeof chunk)) > 0) {
        outcome.printed.append(chunk, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    }
    return outcome;
}

}  // namespace testchild
