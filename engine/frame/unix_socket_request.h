// One request to a local service over a Unix-domain stream socket: connect,
// send the request, read an answer of a fixed size, close; all within a time
// limit, so a service that never answers holds the caller only that long.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace nerla {

class UnixSocketRequest {
  public:
    UnixSocketRequest(std::string path, std::chrono::milliseconds limit)
        : path_(std::move(path)), limit_(limit) {}

    // True when `answerBytes` bytes came back in time. False when the path is
    // empty or too long, nothing listens there, the service refuses, closes
    // early or is still silent when the limit passes.
    bool exchange(const void* request, size_t requestBytes, void* answer, size_t answerBytes) const;

  private:
    std::string path_;
    std::chrono::milliseconds limit_;
};

}  // namespace nerla
