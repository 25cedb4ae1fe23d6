/*
 * Runs an mpv child process and talks to it over the newline-separated JSON of its IPC socket,
 * which lives in a fresh temporary folder. Every command is tagged with a request_id taken from
 * nextId_. Replies and events are read into pending_ and split into lines; waitForLine drops lines
 * until one matches, which is how both replies and playback-restart events are awaited. start
 * finishes only after a zero seek's restart shows the first picture. The destructor asks mpv to
 * quit, kills it if it is still running after 5 s, and removes the socket and folder.
 */
#include "mpv_ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace bench {

std::unique_ptr<MpvIpc> MpvIpc::start(const std::string& file, int width, int height,
                                      std::string& why) {
    char folder[] = "/tmp/bench-mpv.XXXXXX";
    // mkdtemp fills in the XXXXXX in place, so folder then holds the unique path.
    if (!mkdtemp(folder)) {
        why = "no temporary folder";
        return nullptr;
    }
    // Made before spawning so every later failure runs the destructor, which stops mpv and removes
    // the folder.
    std::unique_ptr<MpvIpc> mpv(new MpvIpc());
    mpv->directory_ = folder;
    const std::string socketPath = mpv->directory_ + "/ipc";
    // The same software GL as the engine's presenter, audio to the session's
    // sound server as the engine's, kept open at the end.
    std::vector<std::string> args = {
        "mpv",
        "--no-config",
        "--vo=gpu",
        "--gpu-context=x11egl",
        "--gpu-sw",
        "--pause",
        "--keep-open=always",
        "--really-quiet",
        "--geometry=" + std::to_string(width) + "x" + std::to_string(height),
        "--input-ipc-server=" + socketPath,
        file};
    // argv points into the strings held by args, so args must outlive the spawn; execution needs
    // the trailing null.
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // mpv's stdout and stderr are sent to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // posix_spawnp looks mpv up on PATH; any nonzero result is reported as mpv missing.
    const int spawned = posix_spawnp(&mpv->pid_, "mpv", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        // Zeroed so the destructor does not wait on a process that never started.
        mpv->pid_ = 0;
        why = "mpv is not installed (apt-get install mpv)";
        return nullptr;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path is copied with truncation to the size of sun_path.
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    // The socket appears only once mpv is up, so a fresh socket is tried every 10 ms for up to 20
    // s, and each failed one is closed.
    while (Clock::now() < deadline) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            mpv->socket_ = fd;
            break;
        }
        close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // mpv is starting
    }
    if (mpv->socket_ < 0) {
        why = "mpv opened no IPC socket";
        return nullptr;
    }
    // Paused on the first picture: a zero seek shows it (and its restart
    // says it is there).
    mpv->send(R"({"command":["seek",0,"absolute+exact"])", mpv->nextId_++);
    if (!mpv->waitForRestart(std::chrono::seconds(20))) {
        why = "mpv showed no picture";
        return nullptr;
    }
    return mpv;
}

MpvIpc::~MpvIpc() {
    if (socket_ >= 0) {
        // Quit is sent without waiting for a reply.
        send(R"({"command":["quit"])", nextId_++);
        close(socket_);
    }
    if (pid_ > 0) {
        // Quit asked; stopped if it does not go within a few seconds.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs; after 5 s the child gets
        // SIGKILL and a blocking waitpid reaps it.
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (!directory_.empty()) {
        // The socket file goes first because rmdir only removes an empty folder.
        unlink((directory_ + "/ipc").c_str());
        rmdir(directory_.c_str());
    }
}

bool MpvIpc::send(const std::string& command, int id) {
    // {"command":[...]} gains its request number.
    std::string line =
        command.substr(0, command.size() - 1) + ",\"request_id\":" + std::to_string(id) + "}\n";
    const char* data = line.data();
    size_t left = line.size();
    // write may send only part of the line, so the loop continues from where it stopped; an error
    // or a zero-byte write returns false.
    while (left > 0) {
        const ssize_t sent = write(socket_, data, left);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        left -= static_cast<size_t>(sent);
    }
    return true;
}

std::optional<MpvIpc::Clock::time_point> MpvIpc::waitForLine(const std::string& needle,
                                                             std::chrono::milliseconds limit,
                                                             std::string* found) {
    const auto deadline = Clock::now() + limit;
    for (;;) {
        // Whole lines already buffered are checked first; lines that do not match are discarded,
        // and a partial line stays in pending_.
        for (size_t end = pending_.find('\n'); end != std::string::npos;
             end = pending_.find('\n')) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (line.find(needle) != std::string::npos) {
                if (found) {
                    *found = std::move(line);
                }
                // The time is that of the read that brought the line in, not the time it was
                // parsed, so a line that was already buffered carries its earlier read time.
                return lastRead_;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{socket_, POLLIN, 0};
        // A poll timeout or error loops back so that the deadline check above ends the wait.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(socket_, buffer, sizeof buffer);
        lastRead_ = Clock::now();
        // End of file or a read error ends the wait with no result.
        if (got <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<size_t>(got));
    }
}

bool MpvIpc::setPaused(bool paused) {
    const int id = nextId_++;
    // Builds {"command":["set_property","pause",true]} or the same with false.
    send(std::string(R"({"command":["set_property","pause",)") + (paused ? "true" : "false") + "]}",
         id);
    std::string line;
    // The reply is matched by its request number, then checked for "success".
    return waitForLine("\"request_id\":" + std::to_string(id), std::chrono::seconds(5), &line) &&
           line.find("\"success\"") != std::string::npos;
}

int MpvIpc::sendSeek(double seconds, bool exact) {
    const int id = nextId_++;
    char command[128];
    // The target is written to the millisecond, e.g. 2.3 becomes "2.300".
    std::snprintf(command, sizeof command, R"({"command":["seek",%.3f,"%s"]})", seconds,
                  exact ? "absolute+exact" : "absolute+keyframes");
    send(command, id);
    return id;
}

std::optional<MpvIpc::Clock::time_point> MpvIpc::waitForRestart(std::chrono::milliseconds limit) {
    return waitForLine(R"("event":"playback-restart")", limit);
}

std::optional<double> MpvIpc::position() {
    const int id = nextId_++;
    send(R"({"command":["get_property","time-pos"]})", id);
    std::string line;
    if (!waitForLine("\"request_id\":" + std::to_string(id), std::chrono::seconds(5), &line)) {
        return std::nullopt;
    }
    // The number follows "data": (7 characters). For example
    // {"data":2.345,"request_id":5,"error":"success"} gives 2.345; a non-numeric value such as
    // null makes strtod consume nothing, and the result is empty.
    const size_t at = line.find("\"data\":");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(line.c_str() + at + 7, &end);
    if (end == line.c_str() + at + 7) {
        return std::nullopt;
    }
    return value;
}

}  // namespace bench
