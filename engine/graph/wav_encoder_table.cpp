/*
 * Keeps open encoders in a single static map under integer handles cast to void*. The handles
 * count up from 1, so none is null. Every lookup holds the mutex and returns a shared copy, which
 * keeps an encoder alive for its caller even after another thread removes it.
 */
#include "graph/wav_encoder_table.h"

namespace nerla {

WavEncoderTable& WavEncoderTable::instance() {
    static WavEncoderTable table;
    return table;
}

void* WavEncoderTable::add(std::unique_ptr<WavEncoder> encoder) {
    std::lock_guard guard(lock_);
    const uintptr_t handle = next_++;
    encoders_.emplace(handle, std::move(encoder));
    return reinterpret_cast<void*>(handle);
}

std::shared_ptr<WavEncoder> WavEncoderTable::find(void* handle) const {
    std::lock_guard guard(lock_);
    const auto it = encoders_.find(reinterpret_cast<uintptr_t>(handle));
    return it == encoders_.end() ? nullptr : it->second;
}

std::shared_ptr<WavEncoder> WavEncoderTable::remove(void* handle) {
    std::lock_guard guard(lock_);
    const auto it = encoders_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == encoders_.end()) {
        return nullptr;
    }
    std::shared_ptr<WavEncoder> encoder = std::move(it->second);
    encoders_.erase(it);
    return encoder;
}

}  // namespace nerla
