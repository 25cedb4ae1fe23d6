// Process-wide state of the engine: start and stop, last-error code,
// configuration options and the default window.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "frame/custom_renderer_data.h"
#include "nerla.h"

namespace nerla {

// The last-error code, shared by all threads.
int32_t errorCode();
void setError(int32_t code);

class Library {
  public:
    static Library& instance();

    bool initialised() const { return initialised_.load(); }
    // Starts the library (idempotent); false when GStreamer cannot start.
    bool init(NerlaWindow window);
    // Destroys every channel and stops; false when not started.
    bool free();

    NerlaWindow defaultWindow() const { return static_cast<NerlaWindow>(defaultWindow_.load()); }

    intptr_t setConfig(uint32_t option, intptr_t value);
    intptr_t config(uint32_t option) const;

    int32_t videoRendererChoice() const { return videoRenderer_.load(); }
    int32_t mixerStreamCount() const { return mixerStreams_.load(); }
    int32_t audioRendererChoice() const { return audioRenderer_.load(); }
    bool floatDsp() const { return floatDsp_.load() != 0; }

    // The custom renderer data new channels copy; none clears it.
    void setCustomRenderer(std::optional<CustomRendererData> data);
    std::optional<CustomRendererData> customRenderer() const;

  private:
    Library() = default;

    std::atomic<bool> initialised_{false};
    std::atomic<uintptr_t> defaultWindow_{0};
    std::atomic<int32_t> videoRenderer_{1};
    std::atomic<int32_t> mixerStreams_{2};
    std::atomic<int32_t> audioRenderer_{-1};
    std::atomic<int32_t> floatDsp_{0};
    mutable std::mutex customLock_;
    std::optional<CustomRendererData> custom_;
};

}  // namespace nerla
