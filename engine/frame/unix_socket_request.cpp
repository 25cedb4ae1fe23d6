/*
 * Runs one request to a local service over a Unix-domain stream socket. The socket is nonblocking,
 * so connect, send and recv return at once, and `waitFor` does all the waiting with poll.
 * `exchange` builds the address, opens a `Socket`, then chains `connectTo`, `sendAll` and
 * `receiveAll`, stopping at the first false. All three steps share one deadline taken at the
 * start, so together they stay within the limit instead of each getting the full limit.
 */
#include "frame/unix_socket_request.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nerla {

namespace {

using Clock = std::chrono::steady_clock;

// Owns one descriptor and closes it when the scope ends. `fd_` is negative when socket() failed,
// and then the destructor closes nothing.
class Socket {
  public:
    Socket() : fd_(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {}
    ~Socket() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return fd_; }

  private:
    int fd_;
};

// Waits until `fd` is ready for `events` (or has failed, which the next call
// reports); false when the deadline passes first.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // The time left is recomputed on every pass, so a retry after EINTR does not restart the
        // full wait. The cast truncates: with 0.9 ms left this gives 0, which counts as the
        // deadline passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd entry{fd, events, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        // A poll timeout returns 0 and loops; the next pass then finds no time left and returns
        // false.
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

bool connectTo(int fd, const sockaddr_un& address, Clock::time_point deadline) {
    // A connect on a Unix socket can finish at once even though the socket is nonblocking.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        return true;
    }
    // A full backlog (EAGAIN) means a service too busy to answer: none.
    if (errno != EINPROGRESS && errno != EINTR) {
        return false;
    }
    // After EINPROGRESS or EINTR the connection goes on in the background, and the socket turns
    // writable once it has either succeeded or failed.
    if (!waitFor(fd, POLLOUT, deadline)) {
        return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR holds the outcome of the background connect; 0 means it connected.
    return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool sendAll(int fd, const char* data, size_t bytes, Clock::time_point deadline) {
    while (bytes > 0) {
        // MSG_NOSIGNAL makes a closed peer show up as an error return instead of a SIGPIPE that
        // could end the host process.
        const ssize_t sent = send(fd, data, bytes, MSG_NOSIGNAL);
        if (sent > 0) {
            // Partial sends move the pointer forward: with 100 bytes to send and 60 sent, the next
            // pass sends the remaining 40.
            data += sent;
            bytes -= static_cast<size_t>(sent);
        } else if (sent < 0 && errno == EINTR) {
            continue;
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                return false;
            }
        } else {
            return false;
        }
    }
    return true;
}

bool receiveAll(int fd, char* data, size_t bytes, Clock::time_point deadline) {
    while (bytes > 0) {
        const ssize_t got = recv(fd, data, bytes, 0);
        if (got > 0) {
            data += got;
            bytes -= static_cast<size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline)) {
                return false;
            }
        } else {
            return false;  // closed before the whole answer, or an error
        }
    }
    return true;
}

}  // namespace

bool UnixSocketRequest::exchange(const void* request, size_t requestBytes, void* answer,
                                 size_t answerBytes) const {
    // Zero-filled, so `sun_path` stays NUL-terminated: the size check below always leaves at least
    // one zero byte after the copied path.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path_.empty() || path_.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path_.data(), path_.size());
    // Declared after the path checks, so a bad path never opens a socket; the socket closes
    // whichever step fails.
    const Socket socket;
    if (socket.fd() < 0) {
        return false;
    }
    const auto deadline = Clock::now() + limit_;
    // The && order ensures the request is sent only after connecting and the answer is read only
    // after the whole request has gone out.
    return connectTo(socket.fd(), address, deadline) &&
           sendAll(socket.fd(), static_cast<const char*>(request), requestBytes, deadline) &&
           receiveAll(socket.fd(), static_cast<char*>(answer), answerBytes, deadline);
}

}  // namespace nerla
