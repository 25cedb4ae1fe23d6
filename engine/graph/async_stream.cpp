/*
 * Implements reads and seeks for `CAsyncStream` under its recursive lock. The position is kept
 * within the stream's length, and the actual I/O is handed to the subclass's `seekTo` and
 * `readAt`.
 */
#include "graph/async_stream.h"

#include <algorithm>

namespace nerla {

int CAsyncStream::SetPointer(int64_t position) {
    std::lock_guard guard(lock_);
    if (position < 0 || position > length_) {
        return 1;
    }
    position_ = position;
    seekTo(position);
    return 0;
}

uint32_t CAsyncStream::Read(uint8_t* buffer, uint32_t count) {
    std::lock_guard guard(lock_);
    const int64_t left = length_ - position_;
    // Clamps the request to what is left. With length 100, position 90 and count 32, asked is 10.
    // A negative remainder gives 0.
    const auto asked = static_cast<uint32_t>(std::min<int64_t>(count, std::max<int64_t>(left, 0)));
    const uint32_t answered = std::min(readAt(position_, buffer, asked), asked);
    position_ += answered;
    return answered;
}

}  // namespace nerla
