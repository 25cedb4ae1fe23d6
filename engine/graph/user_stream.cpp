/*
 * Adapts the host's callbacks to CAsyncStream. A missing length callback gives length 0, a missing
 * seek does nothing, and a missing read gives reads of 0 bytes.
 */
#include "graph/user_stream.h"

#include <algorithm>
#include <limits>

namespace nerla {

CUserStream::CUserStream(const NerlaUserFileCallbacks* callbacks, void* user)
    : callbacks_(callbacks), user_(user) {
    const uint64_t length = callbacks_->length ? callbacks_->length(user_) : 0;
    // Lengths past what a 64-bit position can hold are clipped to it.
    setLength(
        static_cast<int64_t>(std::min<uint64_t>(length, std::numeric_limits<int64_t>::max())));
}

CUserStream::~CUserStream() {
    if (callbacks_->close) {
        callbacks_->close(user_);
    }
}

void CUserStream::seekTo(int64_t position) {
    if (callbacks_->seek) {
        callbacks_->seek(static_cast<uint64_t>(position), user_);
    }
}

// The position is unused: the read continues wherever the host's last seek left it.
uint32_t CUserStream::readAt(int64_t, uint8_t* buffer, uint32_t count) {
    return callbacks_->read ? callbacks_->read(buffer, count, user_) : 0;
}

}  // namespace nerla
