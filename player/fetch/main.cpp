// corvane-fetch: one HTTP or HTTPS transfer for the player, so that libcurl
// and its TLS library never load into the player's process. The request
// comes on standard input (FetchRequest.h); the body goes to standard output
// or into the requested file; progress and the outcome go to the descriptor
// that "--status-fd=N" names, else to standard error. Exit status 0 on
// success. It ends with the thread that started it.
#include "Request.h"
#include "Status.h"
#include "StopSignal.h"
#include "Transfer.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

// The descriptor of "--status-fd=N"; standard error without it, -1 when the
// arguments are not understood.
int statusFd(int argc, char** argv) {
    if (argc == 1) {
        return STDERR_FILENO;
    }
    const std::string_view option = fetch::kStatusFdOption;
    const std::string argument = argc == 2 ? argv[1] : "";
    if (argument.rfind(option, 0) != 0) {
        return -1;
    }
    const std::string number = argument.substr(option.size());
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
        number.size() > 4 || fcntl(std::stoi(number), F_GETFD) < 0) {
        return -1;
    }
    return std::stoi(number);
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever the parent ignored or blocked, this process needs the defaults.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    const int fd = statusFd(argc, argv);
    if (fd < 0) {
        std::fputs("usage: corvane-fetch [--status-fd=N] < request\n", stderr);
        return 2;
    }
    fetch::Status status(fd);
    if (!fetch::StopSignal::Install()) {
        status.Error("the download helper cannot make a pipe");
        return 1;
    }
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    std::string error;
    const std::optional<fetch::Request> request = fetch::readRequest(STDIN_FILENO, error);
    if (!request) {
        status.Error("the download helper got a bad request: " + error);
        return 2;
    }
    if (request->parent != 0 && getppid() != request->parent) {
        return 3;  // the parent ended before the death signal was set up
    }
    fetch::Transfer transfer(
        *request, [&status](long long total, long long read) { status.Progress(total, read); });
    const fetch::Outcome outcome = transfer.Run();
    if (!outcome.ok) {
        status.Error(outcome.error);
        return 1;
    }
    status.Ok(outcome.bytes);
    return 0;
}
