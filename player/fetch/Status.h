// The lines corvane-fetch reports to the player (FetchRequest.h).
#pragma once

#include "FetchRequest.h"

#include <unistd.h>
#include <cerrno>
#include <string>

namespace fetch {

class Status {
  public:
    explicit Status(int fd) : fd_(fd) {}

    // Writes one line per call, such as "progress -1 4096" while the length is unknown.
    void Progress(long long total, long long read) {
        Line("progress " + std::to_string(total) + " " + std::to_string(read));
    }
    void Ok(long long bytes) { Line("ok " + std::to_string(bytes)); }
    // Line breaks become spaces so a message stays on one status line: "a\nb" goes out as "error a
    // b".
    void Error(std::string text) {
        for (char& c : text) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        Line("error " + text);
    }

  private:
    void Line(std::string line) {
        line += '\n';
        const char* data = line.data();
        size_t left = line.size();
        // Loops over partial writes and retries on EINTR; any other failure, or a zero-byte write,
        // silently drops the rest of the line.
        while (left > 0) {
            const ssize_t done = write(fd_, data, left);
            if (done < 0 && errno == EINTR) {
                continue;
            }
            if (done <= 0) {
                return;  // nobody reads any more
            }
            data += done;
            left -= static_cast<size_t>(done);
        }
    }

    int fd_;
};

}  // namespace fetch
