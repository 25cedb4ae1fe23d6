// CMultiVMR9MixerControl: each mixed stream's place, opacity and picture
// shape, and the order the streams are drawn in (attach order). Any thread;
// one lock guards the streams.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "video/mixer/mix_geometry.h"
#include "video/mixer/mix_status.h"

namespace nerla {

class CMultiVMR9MixerControl {
  public:
    // Black, opaque.
    static constexpr uint32_t kDefaultBackground = 0xFF000000u;

    // Called after any change that alters the picture (no lock held).
    void setChangeHandler(std::function<void()> handler);

    MixStatus AddStream(MixStreamId id);
    MixStatus RemoveStream(MixStreamId id);

    // Opacity 0..1 (clamped).
    MixStatus SetAlpha(MixStreamId id, float opacity);
    std::optional<float> GetAlpha(MixStreamId id) const;

    // Where the stream is drawn, as fractions of the mixing window. A
    // stream placed this way no longer follows its ideal rectangle.
    MixStatus SetOutputRect(MixStreamId id, const MixRect& rect);
    std::optional<MixRect> GetOutputRect(MixStreamId id) const;

    // The stream's ideal rectangle in a window of `width` x `height`; a
    // stream whose shape is not known yet counts as the window's shape.
    std::optional<MixRect> GetIdealOutputRect(MixStreamId id, int width, int height) const;

    // The stream's picture shape (width / height as displayed). A stream
    // never placed by SetOutputRect moves to its ideal rectangle in a window
    // of `width` x `height` (when that is not empty).
    MixStatus SetStreamAspect(MixStreamId id, double aspect, int width, int height);
    // The automatic place, as if the stream had never been placed.
    MixStatus SetIdealOutputRect(MixStreamId id, int width, int height);
    // The mixing window has a new size: streams never placed by the host
    // take their ideal rectangles in it.
    void FitUnplaced(int width, int height);

    uint32_t backgroundColor() const;
    void setBackgroundColor(uint32_t argb);

    // Each stream in attach order with its quad; the lock is held meanwhile.
    void Compose(
        const std::function<void(MixStreamId, const std::array<MixVertex, 4>&)>& draw) const;

    size_t streamCount() const;

  private:
    struct Stream {
        MixStreamId id;
        double aspect = 0.0;  // 0: not known yet
        float opacity = 1.0f;
        MixRect rect;
        std::array<MixVertex, 4> vertices = quadOf(MixRect{}, 1.0f);
        bool placed = false;  // by SetOutputRect
    };
    Stream* find(MixStreamId id);
    const Stream* find(MixStreamId id) const;
    static std::optional<MixRect> idealFor(const Stream& stream, int width, int height);
    void changed() const;

    mutable std::mutex lock_;
    std::vector<Stream> streams_;
    uint32_t background_ = kDefaultBackground;
    std::function<void()> changeHandler_;
};

}  // namespace nerla
