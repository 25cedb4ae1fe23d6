// CAsyncStream: a byte stream with a length and a current position, read by
// the memory source's worker. Each stream serialises its own reads.
#pragma once

#include <cstdint>
#include <mutex>

namespace nerla {

class CAsyncStream {
  public:
    virtual ~CAsyncStream() = default;
    CAsyncStream(const CAsyncStream&) = delete;
    CAsyncStream& operator=(const CAsyncStream&) = delete;

    // 0 on success; 1 when `position` is negative or beyond the length
    // (nothing changes then).
    int SetPointer(int64_t position);
    // Reads up to `count` bytes at the position, never past the length, and
    // advances by what was read. An answer longer than asked counts as asked.
    uint32_t Read(uint8_t* buffer, uint32_t count);
    int64_t Size() const { return length_; }
    int64_t position() const { return position_; }
    static constexpr uint32_t Alignment() { return 1; }
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }

  protected:
    CAsyncStream() = default;
    void setLength(int64_t length) { length_ = length; }

  private:
    virtual void seekTo(int64_t position) = 0;
    virtual uint32_t readAt(int64_t position, uint8_t* buffer, uint32_t count) = 0;

    std::recursive_mutex lock_;
    int64_t length_ = 0;
    int64_t position_ = 0;
};

}  // namespace nerla
