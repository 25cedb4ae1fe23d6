// An mpv process driven through its JSON IPC (--input-ipc-server): started
// paused on a file in a window of a given size, it seeks when asked and says
// when the picture at the new position is on screen ("playback-restart").
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace bench {

class MpvIpc {
  public:
    using Clock = std::chrono::steady_clock;

    // Null when mpv cannot be started or shows no first picture in 20 s;
    // `why` says what went wrong.
    static std::unique_ptr<MpvIpc> start(const std::string& file, int width, int height,
                                         std::string& why);
    ~MpvIpc();
    MpvIpc(const MpvIpc&) = delete;
    MpvIpc& operator=(const MpvIpc&) = delete;

    // Waits for mpv's answer (true when it reports success).
    bool setPaused(bool paused);
    // Sends a seek ("absolute+exact" or "absolute+keyframes") without
    // waiting; the request number is returned.
    int sendSeek(double seconds, bool exact);
    // The moment the next "playback-restart" arrives (within `limit`).
    std::optional<Clock::time_point> waitForRestart(std::chrono::milliseconds limit);
    // The position mpv shows, in seconds.
    std::optional<double> position();

  private:
    MpvIpc() = default;
    bool send(const std::string& command, int id);
    // Reads lines until one contains `needle` (or the limit passes): the
    // moment it was read.
    std::optional<Clock::time_point> waitForLine(const std::string& needle,
                                                 std::chrono::milliseconds limit,
                                                 std::string* line = nullptr);

    pid_t pid_ = 0;
    int socket_ = -1;
    int nextId_ = 1;
    std::string directory_;
    std::string pending_;  // read, not yet a whole line
    Clock::time_point lastRead_;
};

}  // namespace bench
