/*
 * Maps attribute numbers onto a channel's audio renderer, its video renderer or its own rate.
 * Floats are truncated to int32 for volume, pan and view. Pan goes to the renderer in hundredths
 * and comes back divided by 100. A missing renderer sets NERLA_ERROR_NOAUDIO or
 * NERLA_ERROR_NOVIDEO. The handle forms hold a ChannelUse for the length of the call.
 */
#include "graph/channel_attributes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "frame/library.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "video/view_value.h"

namespace nerla {
namespace {

// Toward zero, held inside the int32 range.
int32_t truncated(float value) {
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // Done in double, where every int32 is exact: -2.7 gives -2, and 3e9 clamps to 2147483647.
    const double v = std::trunc(static_cast<double>(value));
    return static_cast<int32_t>(v < kLow ? kLow : (v > kHigh ? kHigh : v));
}

// f(renderer) on the channel's audio renderer; `none` with NERLA_ERROR_NOAUDIO
// without one.
template <typename T, typename F>
T withAudio(IDirectShow& channel, T none, F&& f) {
    // The renderer is only reached inside the callback; `none` and f's result are both cast to T,
    // so every path returns the same type.
    return channel.withAudioRenderer([&](IAudioRenderer2* renderer) {
        if (!renderer) {
            setError(NERLA_ERROR_NOAUDIO);
            return none;
        }
        return static_cast<T>(f(*renderer));
    });
}

int32_t setPan(IDirectShow& channel, int32_t pan) {
    // Hundredths of a decibel; the renderer clamps them.
    const auto clamped = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{pan} * 100, std::numeric_limits<int32_t>::min(),
                            std::numeric_limits<int32_t>::max()));
    return withAudio(channel, 0,
                     [&](IAudioRenderer2& renderer) { return renderer.SetPan(clamped) ? 1 : 0; });
}

}  // namespace

int32_t setChannelAttribute(IDirectShow& channel, int32_t attribute, float value) {
    // The range check assumes the attribute numbers VOLUME through VIEW are contiguous; only the
    // rate may pass NaN on, to SetRate.
    if (attribute < NERLA_ATTRIB_VOLUME || attribute > NERLA_ATTRIB_VIEW ||
        (attribute != NERLA_ATTRIB_RATE && std::isnan(value))) {
        setError(NERLA_ERROR_ILLPARAM);
        return 0;
    }
    switch (attribute) {
        case NERLA_ATTRIB_VOLUME:
            return withAudio(channel, 0, [&](IAudioRenderer2& renderer) {
                return renderer.SetVolume(truncated(value)) ? 1 : 0;
            });
        case NERLA_ATTRIB_BALANCE:
            return setPan(channel, truncated(value));
        case NERLA_ATTRIB_RATE:
            // A refused rate changes nothing and is still answered with 1.
            return channel.SetRate(static_cast<double>(value));
        case NERLA_ATTRIB_VIDEO_ALPHA:
            return channel.withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
                if (renderer) {
                    return renderer->SetStreamAlpha(0, value);
                }
                setError(NERLA_ERROR_NOVIDEO);
                return 1;
            });
        // Only NERLA_ATTRIB_VIEW reaches here, since the range check has excluded every other
        // number.
        default:
            return channel.withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
                if (!renderer) {
                    setError(NERLA_ERROR_NOVIDEO);
                    return 0;
                }
                const int32_t view = truncated(value);
                // A scratch ViewValue tries the number first, so one that applies to no part is
                // refused before the renderer sees it.
                if (ViewValue{}.apply(view) == ViewValue::Part::Ignored) {
                    setError(NERLA_ERROR_ILLPARAM);
                    return 0;
                }
                return renderer->SetViewValue(view);
            });
    }
}

float getChannelAttribute(IDirectShow& channel, int32_t attribute) {
    switch (attribute) {
        case NERLA_ATTRIB_VOLUME:
        case NERLA_ATTRIB_BALANCE:
            return withAudio(channel, 0.0f, [&](IAudioRenderer2& renderer) {
                // Pan comes back in hundredths and is divided by 100, undoing setPan's scaling.
                return attribute == NERLA_ATTRIB_VOLUME
                           ? static_cast<float>(renderer.GetVolume())
                           : static_cast<float>(renderer.GetPan() / 100);
            });
        case NERLA_ATTRIB_RATE:
            return static_cast<float>(channel.GetRate());
        case NERLA_ATTRIB_VIDEO_ALPHA:
            return channel.withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
                if (renderer) {
                    return renderer->GetStreamAlpha(0);
                }
                setError(NERLA_ERROR_NOVIDEO);
                return 0.0f;
            });
        case NERLA_ATTRIB_VIEW:
            // The mode alone: one float cannot carry the swap and the factor.
            return channel.withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
                if (!renderer) {
                    setError(NERLA_ERROR_NOVIDEO);
                    return 0.0f;
                }
                const std::optional<ViewValue> view = renderer->view();
                // A renderer that holds no view value reports NERLA_VIEW_ORIGINAL.
                return static_cast<float>(view ? view->mode : NERLA_VIEW_ORIGINAL);
            });
        // Any number not handled above, including NERLA_ATTRIB_VIEW's neighbours outside 1..5.
        default:
            setError(NERLA_ERROR_ILLPARAM);
            return 0.0f;
    }
}

int32_t setAttributeOf(NerlaHandle channel, int32_t attribute, float value) {
    // The use keeps the channel alive until return, so a concurrent remove waits; for an unknown
    // handle, use() has already set the error.
    const ChannelUse target = ChannelList::instance().use(channel);
    return target ? setChannelAttribute(*target.get(), attribute, value) : 0;
}

float getAttributeOf(NerlaHandle channel, int32_t attribute) {
    const ChannelUse target = ChannelList::instance().use(channel);
    return target ? getChannelAttribute(*target.get(), attribute) : 0.0f;
}

}  // namespace nerla
