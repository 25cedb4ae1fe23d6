// The driver's picture: a POSIX shared memory object of width x height
// 32-bit pixels that hosts write into, made at start and removed at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class PictureSection {
  public:
    // Replaces a leftover object of the same name. Null (and `error` says
    // why) when it cannot be made.
    static std::unique_ptr<PictureSection> create(const std::string& name, int width, int height,
                                                  std::string& error);
    ~PictureSection();

    PictureSection(const PictureSection&) = delete;
    PictureSection& operator=(const PictureSection&) = delete;

    const uint8_t* pixels() const { return data_; }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    PictureSection(std::string name, uint8_t* data, size_t bytes, int width, int height)
        : name_(std::move(name)), data_(data), bytes_(bytes), width_(width), height_(height) {}

    std::string name_;
    uint8_t* data_;
    size_t bytes_;
    int width_;
    int height_;
};
