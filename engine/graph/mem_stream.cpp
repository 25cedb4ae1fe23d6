#include "graph/mem_stream.h"

#include <cstring>

namespace nerla {

CMemStream::CMemStream(const void* data, int64_t length)
    : data_(static_cast<const uint8_t*>(data)) {
    setLength(length);
}

uint32_t CMemStream::readAt(int64_t position, uint8_t* buffer, uint32_t count) {
    if (count == 0) {
        return 0;  // the buffer of an empty read may be null
    }
    std::memcpy(buffer, data_ + position, count);
    return count;
}

}  // namespace nerla
