// A POSIX shared memory object mapped for reading and writing; unmapped with
// the view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace nerla {

class SharedMemoryView {
  public:
    // Maps the first `bytes` bytes of the existing object `name`. Null when
    // `bytes` is 0, the object is missing or smaller than `bytes` (touching a
    // mapping past the object's end raises SIGBUS), or the mapping is refused.
    static std::unique_ptr<SharedMemoryView> open(const std::string& name, size_t bytes);
    ~SharedMemoryView();

    SharedMemoryView(const SharedMemoryView&) = delete;
    SharedMemoryView& operator=(const SharedMemoryView&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    SharedMemoryView(uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t* data_;
    size_t size_;
};

}  // namespace nerla
