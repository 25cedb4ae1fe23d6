// CUserStream: a byte stream the host supplies through its four callbacks.
// The length is asked once, here; close is called once, when the stream goes.
#pragma once

#include "graph/async_stream.h"
#include "nerla.h"

namespace nerla {

class CUserStream : public CAsyncStream {
  public:
    CUserStream(const NerlaUserFileCallbacks* callbacks, void* user);
    ~CUserStream() override;

  private:
    void seekTo(int64_t position) override;
    uint32_t readAt(int64_t position, uint8_t* buffer, uint32_t count) override;

    const NerlaUserFileCallbacks* callbacks_;
    void* user_;
};

}  // namespace nerla
