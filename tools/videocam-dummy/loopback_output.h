// A v4l2loopback device that the driver's picture is written to, so other
// programs see it as a webcam.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LoopbackOutput {
  public:
    // The device at `path`, or the first v4l2loopback device when `path` is
    // empty. Null (and `error` says why) when there is none or it does not
    // take the picture's size.
    static std::unique_ptr<LoopbackOutput> open(const std::string& path, int width, int height,
                                                std::string& error);
    ~LoopbackOutput();

    LoopbackOutput(const LoopbackOutput&) = delete;
    LoopbackOutput& operator=(const LoopbackOutput&) = delete;

    const std::string& path() const { return path_; }
    // Sends one frame made from bottom-up BGRX rows of the picture's size.
    void write(const uint8_t* bottomUpBgrx);

  private:
    LoopbackOutput(int fd, std::string path, int width, int height, uint32_t format);

    int fd_;
    std::string path_;
    int width_;
    int height_;
    uint32_t format_;
    std::vector<uint8_t> frame_;
};
