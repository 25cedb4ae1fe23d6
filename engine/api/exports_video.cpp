// Window binding, extra windows, repaint, snapshot, overlay and picture
// controls of a channel's video.
#include <cstdint>
#include <optional>

#include "api/export_guard.h"
#include "frame/error_detail.h"
#include "frame/library.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"
#include "video/renderer/x11_window.h"

using nerla::guarded;
using nerla::IVideoRenderer2;

namespace {

// Runs `operation` on the renderer object of `windowId` while the channel
// lives and no command replaces the object; `noWindow` for an id that names
// none, `failure` for an unknown channel or one without video
// (NERLA_ERROR_NOVIDEO).
template <typename R, typename Operation>
R onWindow(NerlaHandle channel, uint32_t windowId, R failure, R noWindow, Operation operation) {
    // The unknown-channel result and the guarded fallback are both failure, so callers cannot tell
    // them apart by value.
    return guarded(failure, [&]() -> R {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return failure;
        }
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return failure;
        }
        // The renderer pointer is valid only inside this callback, and the operation must not keep
        // it.
        return target->withVideoRenderer(windowId, [&](IVideoRenderer2* renderer) -> R {
            return renderer ? operation(*renderer) : noWindow;
        });
    });
}

}  // namespace

extern "C" {

// The window id is ignored; the window is bound through bindVideoWindow with the X11 client
// rectangle when one can be read, or with null otherwise.
NERLA_API int32_t NERLA_CALL Nerla_ChannelSetWindow(NerlaHandle channel, uint32_t /*windowId*/,
                                                    NerlaWindow win) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        const std::optional<NerlaRect> client = nerla::X11Window::clientRect(win);
        const int32_t result = target->bindVideoWindow(win, client ? &*client : nullptr);
        // bindVideoWindow runs even for a channel without video, which then returns 1 with
        // NERLA_ERROR_NOVIDEO; only a channel with video returns the bind result.
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return 1;
        }
        return result;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelResizeWindow(NerlaHandle channel, uint32_t /*windowId*/,
                                                       int32_t x, int32_t y, int32_t width,
                                                       int32_t height) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        // Always works on renderer 0 whatever id the caller passes; a missing renderer gives 1
        // with NERLA_ERROR_NOVIDEO.
        const NerlaRect area{x, y, width, height};
        return target->withVideoRenderer(0, [&](IVideoRenderer2* renderer) {
            if (!renderer) {
                nerla::setError(NERLA_ERROR_NOVIDEO);
                return 1;
            }
            return renderer->BindWindow(0, &area);
        });
    });
}

NERLA_API uint32_t NERLA_CALL Nerla_ChannelAddWindow(NerlaHandle channel, NerlaWindow win,
                                                     int32_t rendererType) {
    return guarded(0u, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        // Renderer type 0 is refused with 0 before the video check, without setting an error.
        if (!target || rendererType == 0) {
            return 0u;
        }
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return 0u;
        }
        return target->AddWindow(win, rendererType);
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelRemoveWindow(NerlaHandle channel, uint32_t windowId) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return 0;
        }
        return target->RemoveWindow(windowId);
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelRepaint(NerlaHandle channel, uint32_t windowId,
                                                  NerlaWindow win, uintptr_t deviceContext) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        // A channel without video and an unknown window id both return 1, so only a real
        // renderer's RepaintFrame result can differ from success.
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return 1;
        }
        return target->withVideoRenderer(windowId, [&](IVideoRenderer2* renderer) {
            return renderer ? renderer->RepaintFrame(win, deviceContext) : 1;
        });
    });
}

// Null with NERLA_ERROR_ILLPARAM for a window id that names no window, and
// with NERLA_ERROR_NOVIDEO when the renderer has no picture to give.
NERLA_API NerlaBitmap* NERLA_CALL Nerla_ChannelGetBitmap(NerlaHandle channel, uint32_t windowId) {
    // The explicit NerlaBitmap* argument gives the fallback the bitmap pointer type rather than
    // std::nullptr_t.
    return guarded<NerlaBitmap*>(nullptr, [&]() -> NerlaBitmap* {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return nullptr;
        }
        if (!target->hasVideoRenderer()) {
            nerla::setError(NERLA_ERROR_NOVIDEO);
            return nullptr;
        }
        return target->withVideoRenderer(windowId, [&](IVideoRenderer2* renderer) -> NerlaBitmap* {
            if (!renderer) {
                nerla::setError(NERLA_ERROR_ILLPARAM, "No window has this id.");
                return nullptr;
            }
            NerlaBitmap* bitmap = renderer->GrabBitmap();
            if (!bitmap) {
                nerla::setError(NERLA_ERROR_NOVIDEO,
                                "No picture: nothing shown yet, or the renderer keeps none.");
            }
            return bitmap;
        });
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelOverlayBMP(NerlaHandle channel, uint32_t windowId,
                                                     const void* overlay) {
    // noWindow is also 0 here, so an unknown window id gives the same value as an unknown channel;
    // only NERLA_ERROR_NOVIDEO marks a channel without video.
    return onWindow(channel, windowId, 0, 0, [&](IVideoRenderer2& renderer) {
        // The overlay pointer is only cast and passed through, so a null overlay reaches
        // SetOverlay as null.
        return renderer.SetOverlay(static_cast<const NerlaOverlayBitmap*>(overlay));
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelSetColorValue(NerlaHandle channel, uint32_t windowId,
                                                        int32_t control, float value) {
    return onWindow(channel, windowId, 0, 0, [&](IVideoRenderer2& renderer) {
        return renderer.SetColorControl(control, value);
    });
}

// The control number is taken from the record.
NERLA_API int32_t NERLA_CALL Nerla_ChannelColorRange(NerlaHandle channel, uint32_t windowId,
                                                     int32_t /*control*/, NerlaColorRange* range) {
    // A null range gives 0 without setting an error.
    return onWindow(channel, windowId, 0, 0, [&](IVideoRenderer2& renderer) {
        return range ? renderer.GetColorControlRange(*range) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelGetLayout(NerlaHandle channel, int32_t* origin) {
    // The origin is set before the guarded call, so an unknown handle or the fallback path still
    // leaves it at NERLA_LAYOUT_FROM_NONE.
    if (origin) {
        *origin = NERLA_LAYOUT_FROM_NONE;
    }
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        if (!target) {
            return 0;
        }
        const nerla::LayoutFound found = target->layoutFound();
        if (origin) {
            *origin = static_cast<int32_t>(found.origin);
        }
        // NERLA_OK is set only once the layout has been read; the return is the layout, and origin
        // tells where it was found.
        nerla::setError(NERLA_OK);
        return static_cast<int32_t>(found.layout);
    });
}

}  // extern "C"
