// The driver's listening socket. Each connection carries one request of
// three 32-bit unsigned numbers (message, wParam, lParam) and gets one 64-bit
// signed answer, both in the machine's byte order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class RequestSocket {
  public:
    using Handler = std::function<int64_t(uint32_t message, uint32_t wParam, uint32_t lParam)>;

    // Refuses a path where a driver already answers; replaces a stale socket
    // file. Null (and `error` says why) when it cannot listen.
    static std::unique_ptr<RequestSocket> listenAt(const std::string& path, std::string& error);
    ~RequestSocket();

    RequestSocket(const RequestSocket&) = delete;
    RequestSocket& operator=(const RequestSocket&) = delete;

    int fd() const { return fd_; }
    // Serves one waiting connection; a client that does not send its request
    // within a second is dropped.
    void serveOne(const Handler& handler) const;

  private:
    RequestSocket(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
};
