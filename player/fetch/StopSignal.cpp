/*
 * The signal handlers set a flag and write one byte into a pipe whose read end Fd returns, so a
 * poller wakes without checking the flag.
 */
#include "StopSignal.h"

#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <initializer_list>

namespace fetch {

namespace {

volatile sig_atomic_t raised = 0;
int pipeFds[2] = {-1, -1};

void onSignal(int) {
    raised = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(pipeFds[1], &byte, 1);
}

}  // namespace

bool StopSignal::Install() {
    // Non-blocking, so the handler's write never stalls when the pipe is full.
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
    return true;
}

bool StopSignal::Raised() {
    return raised != 0;
}

int StopSignal::Fd() {
    return pipeFds[0];
}

}  // namespace fetch
