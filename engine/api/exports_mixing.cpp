// The mixing window and the layers of the multi-layer mixer.
#include <cmath>
#include <cstdint>

#include "api/export_guard.h"
#include "frame/error_detail.h"
#include "frame/library.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"
#include "video/mixer/mixing_shared.h"

using nerla::guarded;
using nerla::IVideoRenderer2;

extern "C" {

NERLA_API NerlaWindow NERLA_CALL Nerla_SetMixingWindow(NerlaWindow win) {
    // The result of setWindow is returned. If guarded catches a failure, the window passed in is
    // handed back instead.
    return guarded(win, [&] { return nerla::MixingShared::instance().setWindow(win); });
}

// 1 with NERLA_ERROR_NOVIDEO for a channel without video; 0 with
// NERLA_ERROR_ILLPARAM for a window id that names no window or an alpha that
// is not a number.
NERLA_API int32_t NERLA_CALL Nerla_MixSetLayerAlpha(NerlaHandle channel, uint32_t windowId,
                                                    int32_t layer, float alpha) {
    // Checks run in order: channel lookup, video present, alpha a number, then the renderer for
    // the window id. The first check that fails decides the answer.
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return 1;
        }
        // Only NaN is refused here. Infinite values and values outside 0..1 reach SetStreamAlpha
        // as given.
        if (std::isnan(alpha)) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        // The renderer is looked up by the caller's window id, and a null one means that id names
        // no window.
        return target->withVideoRenderer(windowId, [&](IVideoRenderer2* renderer) {
            if (!renderer) {
                nerla::setError(NERLA_ERROR_ILLPARAM, "No window has this id.");
                return 0;
            }
            return renderer->SetStreamAlpha(layer, alpha);
        });
    });
}

NERLA_API float NERLA_CALL Nerla_MixGetLayerAlpha(NerlaHandle channel, int32_t layer) {
    // A lookup or renderer failure answers 0.0f, the same value as a layer whose alpha is 0, so
    // callers must read the error code to tell them apart.
    return guarded(0.0f, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0.0f;
        }
        // Window id 0 is always used here, unlike the setter, which takes the caller's id.
        return target->withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
            if (!renderer) {
                nerla::setError(NERLA_ERROR_NOVIDEO);
                return 0.0f;
            }
            return renderer->GetStreamAlpha(layer);
        });
    });
}

NERLA_API int32_t NERLA_CALL Nerla_MixLayerResize(NerlaHandle channel, int32_t layer, int32_t left,
                                                  int32_t top, int32_t right, int32_t bottom) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        // The four edges go in unchecked, so a rect with right below left reaches SetStreamRect as
        // given.
        const NerlaRect rect{left, top, right, bottom};
        // Resizing, like reading alpha, always goes to window id 0.
        return target->withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
            if (!renderer) {
                nerla::setError(NERLA_ERROR_NOVIDEO);
                return 0;
            }
            return renderer->SetStreamRect(layer, rect);
        });
    });
}

}  // extern "C"
