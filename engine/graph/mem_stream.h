// CMemStream: the host's memory as a byte stream, neither copied nor owned.
#pragma once

#include "graph/async_stream.h"

namespace nerla {

class CMemStream : public CAsyncStream {
  public:
    CMemStream(const void* data, int64_t length);

  private:
    void seekTo(int64_t) override {}
    uint32_t readAt(int64_t position, uint8_t* buffer, uint32_t count) override;

    const uint8_t* data_;
};

}  // namespace nerla
