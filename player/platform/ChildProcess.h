// A helper program run with three pipes: its standard input (written here),
// its standard output and its descriptor 3 (read here). Every descriptor and
// the child itself are owned: destroying the object kills a running child
// and reaps it. Plain POSIX, usable from any thread.
#pragma once

#include <sys/types.h>
#include <string>
#include <vector>

// A file descriptor closed with its owner.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release();
    void Reset(int fd = -1);

  private:
    int fd_ = -1;
};

class ChildProcess {
  public:
    // The child's end of the status pipe.
    static constexpr int kStatusFd = 3;

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Starts `program` with `arguments`, in this process's environment, with
    // no other descriptor open than the three pipes and standard error.
    // False with the reason when it cannot run.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               std::string& error);

    pid_t Pid() const { return pid_; }
    // Non-blocking ends of the pipes; Reset one to close it early.
    UniqueFd& Input() { return input_; }
    UniqueFd& Output() { return output_; }
    UniqueFd& Status() { return status_; }

    // Waits for the child's end; its wait status. -1 once reaped already.
    int Wait();
    // SIGTERM, then SIGKILL when it has not ended within `graceMs`; reaps it.
    int Stop(int graceMs);

  private:
    pid_t pid_ = -1;
    UniqueFd pidFd_;  // readable once the child has ended (Linux >= 5.3)
    UniqueFd input_, output_, status_;
};
