/*
 * Implements owned file descriptors and a child process started with posix_spawn. Start makes
 * three close-on-exec pipes and maps the child's ends onto its standard input, its standard output
 * and descriptor 3. It spawns the child with an empty signal mask and default handlers, then opens
 * a pidfd and makes the parent's ends non-blocking. Wait and Stop both reap the child and clear
 * pid_ and the pidfd, so the destructor calls Stop(0) only for a child that has not been reaped
 * yet.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <thread>

// The process's environment, passed to the child as it is.
extern char** environ;

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        // Takes the other's descriptor and closes any held before; the other is left at -1.
        Reset(other.Release());
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = fd;
}

namespace {

// The ends of one pipe, both closed on exec.
bool makePipe(UniqueFd& read, UniqueFd& write) {
    int fds[2];
    // Close-on-exec from the start, so no spawned program inherits these ends. The dup2 steps in
    // the spawn actions make copies at 0, 1 and 3 without the flag, and only those survive the
    // exec.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    read.Reset(fds[0]);
    write.Reset(fds[1]);
    return true;
}

bool nonBlocking(int fd) {
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

struct SpawnActions {
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions); }
};
struct SpawnAttributes {
    posix_spawnattr_t attributes;
    SpawnAttributes() { posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
};

}  // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        Stop(0);
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                         std::string& error) {
    UniqueFd childIn, childOut, childStatus;
    // The child reads childIn while input_ writes, and the child writes childOut and childStatus
    // while output_ and status_ read. When a later pipe fails, the ends already made are closed
    // along with their UniqueFds.
    if (!makePipe(childIn, input_) || !makePipe(output_, childOut) ||
        !makePipe(status_, childStatus)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    SpawnActions files;
    posix_spawn_file_actions_adddup2(&files.actions, childIn.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files.actions, childOut.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files.actions, childStatus.Get(), kStatusFd);
    // Descriptors the parent opened without close-on-exec stay here.
    posix_spawn_file_actions_addclosefrom_np(&files.actions, kStatusFd + 1);
    SpawnAttributes attributes;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // An empty mask and default handlers for every signal, so a SIGPIPE blocked on the calling
    // thread is not passed on to the child.
    posix_spawnattr_setsigmask(&attributes.attributes, &none);
    posix_spawnattr_setsigdefault(&attributes.attributes, &all);
    posix_spawnattr_setflags(&attributes.attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn returns its error number instead of setting errno.
    const int failed = posix_spawn(&pid_, program.c_str(), &files.actions, &attributes.attributes,
                                   argv.data(), environ);
    if (failed != 0) {
        pid_ = -1;
        error = "cannot start " + program + ": " + std::strerror(failed);
        return false;
    }
    // If pidfd_open returns -1, pidFd_ stays empty and Stop falls back to polling with short
    // sleeps.
    pidFd_.Reset(static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)));
    for (const UniqueFd* fd : {&input_, &output_, &status_}) {
        nonBlocking(fd->Get());
    }
    return true;
}

int ChildProcess::Wait() {
    if (pid_ <= 0) {
        return -1;
    }
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    pid_ = -1;
    pidFd_.Reset();
    return done < 0 ? -1 : status;
}

int ChildProcess::Stop(int graceMs) {
    if (pid_ <= 0) {
        return -1;
    }
    // Closing the child's input first lets a child that reads standard input see its end.
    input_.Reset();
    kill(pid_, SIGTERM);
    if (graceMs > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
        int status = 0;
        for (;;) {
            // Example: with graceMs 1000 and a child that ends after 200 ms, the pidfd wakes poll,
            // and the next pass reaps the child and returns its status.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                pidFd_.Reset();
                return status;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                break;
            }
            if (pidFd_) {
                pollfd ended{pidFd_.Get(), POLLIN, 0};
                poll(&ended, 1, static_cast<int>(left.count()));
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    // graceMs 0, as from the destructor, comes straight here; Wait then reaps the killed child.
    kill(pid_, SIGKILL);
    return Wait();
}
