/*
 * Opens a Unix stream socket at a filesystem path and serves one fixed-size request per accepted
 * connection. listenAt checks the path with addressOf and refuses it when someoneListens finds a
 * live listener; it then replaces any stale file and binds. serveOne reads each request and writes
 * the answer through transfer. The destructor closes the socket and removes its file.
 */
#include "request_socket.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool addressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating NUL that the zeroed address supplies.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// connect succeeds only against a listening socket; a stale socket file left by an exited process
// refuses it, so the path reads as free.
bool someoneListens(const sockaddr_un& address) {
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) {
        return false;
    }
    const bool listening =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return listening;
}

// Loops until every byte has moved, since send and recv may handle fewer; EINTR retries. A peer
// close (recv returns 0), a timeout or any other error gives false, and MSG_NOSIGNAL turns a
// closed peer into an error instead of SIGPIPE.
bool transfer(int fd, char* data, size_t bytes, bool sending) {
    while (bytes > 0) {
        const ssize_t done =
            sending ? send(fd, data, bytes, MSG_NOSIGNAL) : recv(fd, data, bytes, 0);
        if (done > 0) {
            data += done;
            bytes -= static_cast<size_t>(done);
        } else if (done < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<RequestSocket> RequestSocket::listenAt(const std::string& path,
                                                       std::string& error) {
    sockaddr_un address;
    if (!addressOf(path, address)) {
        error = "socket path empty or too long: " + path;
        return nullptr;
    }
    if (someoneListens(address)) {
        error = "a driver already answers at " + path;
        return nullptr;
    }
    // bind fails when a file already exists at the path, so the stale one is removed first.
    unlink(path.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, 16) != 0) {
        error = "cannot listen at " + path + ": " + std::strerror(errno);
        if (fd >= 0) {
            close(fd);
        }
        return nullptr;
    }
    return std::unique_ptr<RequestSocket>(new RequestSocket(fd, path));
}

RequestSocket::~RequestSocket() {
    close(fd_);
    unlink(path_.c_str());
}

void RequestSocket::serveOne(const Handler& handler) const {
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    // Limits of one second in both directions keep a slow client from holding serveOne for long; a
    // timed-out transfer just drops the connection.
    const timeval limit{1, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    uint32_t request[3];
    // The answer is sent only after all twelve request bytes have arrived; a short request gets no
    // answer.
    if (transfer(client, reinterpret_cast<char*>(request), sizeof request, false)) {
        int64_t answer = handler(request[0], request[1], request[2]);
        transfer(client, reinterpret_cast<char*>(&answer), sizeof answer, true);
    }
    close(client);
}
