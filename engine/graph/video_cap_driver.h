// Requests to the virtual camera driver: one connection to its socket per
// request, three 32-bit unsigned numbers out (message, wParam, lParam), one
// 64-bit signed answer back, in the machine's byte order.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace nerla {

// Where the driver is found.
struct VideoCapAddress {
    std::string socketPath;   // empty: no driver
    std::string pictureName;  // its shared memory object
    std::chrono::milliseconds answerLimit{500};

    // $XDG_RUNTIME_DIR/videoCamDummy (none without the variable) and
    // "/videoCamMappingObject".
    static VideoCapAddress fromEnvironment();
};

class CVideoCapDriver {
  public:
    enum Message : uint32_t { kWidth = 1389, kHeight = 1390, kUserDraw = 1391 };

    explicit CVideoCapDriver(VideoCapAddress address) : address_(std::move(address)) {}

    // The driver's answer; none when no driver answers in time.
    std::optional<int64_t> send(uint32_t message, uint32_t wParam, uint32_t lParam) const;

    // The driver's answer, or 0 without driver or for an answer that a
    // 32-bit result cannot hold.
    int32_t width() const;
    int32_t height() const;
    int32_t setUserDraw(int32_t flag) const;

    const VideoCapAddress& address() const { return address_; }

  private:
    int32_t ask(uint32_t message, uint32_t wParam) const;

    VideoCapAddress address_;
};

}  // namespace nerla
