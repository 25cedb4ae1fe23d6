// The open WAV encoders under handles that are never reused, so a closed or
// made-up encoder pointer is refused instead of touched.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include "graph/wav_encoder.h"

namespace nerla {

class WavEncoderTable {
  public:
    static WavEncoderTable& instance();

    void* add(std::unique_ptr<WavEncoder> encoder);
    // Null for a handle that is not open.
    std::shared_ptr<WavEncoder> find(void* handle) const;
    // Takes the encoder out of the table; null when it is not open.
    std::shared_ptr<WavEncoder> remove(void* handle);

  private:
    mutable std::mutex lock_;
    std::map<uintptr_t, std::shared_ptr<WavEncoder>> encoders_;
    uintptr_t next_ = 1;
};

}  // namespace nerla
