/*
 * Passes each renderer call on to a WindowVideoChain, adapting rectangles, percentages and return
 * codes to the windowed or windowless convention fixed at construction.
 */
#include "video/renderer/vmr_renderer.h"

#include "frame/library.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

bool VmrRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    if (!chain_.attach(channel, upstream, sink_, pictureControls_)) {
        return false;
    }
    if (!windowed_) {
        // A windowless renderer draws into the library's default window, over all of it, as soon
        // as it is attached; without such a window it waits for BindWindow.
        if (const NerlaWindow window = Library::instance().defaultWindow()) {
            chain_.bind(window, nullptr);
        }
    }
    return true;
}

bool VmrRenderer::VerifyConnection(RendererSite& /*channel*/) {
    return chain_.linked();
}

bool VmrRenderer::QueryVideoInfo(NerlaChannelInfo& info) {
    return chain_.videoInfo(info);
}

int32_t VmrRenderer::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    if (windowed_ || !rect) {
        chain_.bind(window, rect);
    } else {
        // Left, top, right, bottom.
        const NerlaRect area{rect->left, rect->top, rect->right - rect->left,
                             rect->bottom - rect->top};
        chain_.bind(window, &area);
    }
    return windowed_ ? 0 : 1;
}

int32_t VmrRenderer::RepaintFrame(NerlaWindow /*window*/, uintptr_t /*deviceContext*/) {
    // Only the windowless sink is asked to redraw; the answer is 1 either way.
    if (!windowed_) {
        chain_.expose();
    }
    return 1;
}

int32_t VmrRenderer::SetStreamAlpha(int32_t stream, float percent) {
    // Percent becomes the mixer's 0..1 alpha, so 50 is set as 0.5.
    return chain_.mixer().setAlpha(stream, percent / 100.0f) ? 1 : 0;
}

float VmrRenderer::GetStreamAlpha(int32_t stream) {
    float alpha = 0.0f;
    return chain_.mixer().alpha(stream, alpha) ? alpha * 100.0f : 0.0f;
}

int32_t VmrRenderer::SetOverlay(const NerlaOverlayBitmap* overlay) {
    return chain_.mixer().setOverlay(overlay) ? 1 : 0;
}

// Whole percentages of the video size.
int32_t VmrRenderer::SetStreamRect(int32_t stream, const NerlaRect& rect) {
    NerlaChannelInfo info{};
    if (!QueryVideoInfo(info) || info.videoWidth <= 0 || info.videoHeight <= 0) {
        return 0;
    }
    const auto percent = [](int32_t coordinate, int32_t size) {
        // The product is taken in 64 bits so large coordinates cannot overflow, and integer
        // division drops the fraction: 333 of 1000 gives 33300 / 1000 = 33, then 0.33.
        return static_cast<float>(static_cast<int64_t>(coordinate) * 100 / size) / 100.0f;
    };
    const NormalRect normal{
        percent(rect.left, info.videoWidth), percent(rect.top, info.videoHeight),
        percent(rect.right, info.videoWidth), percent(rect.bottom, info.videoHeight)};
    return chain_.mixer().setOutputRect(stream, normal) ? 1 : 0;
}

NerlaBitmap* VmrRenderer::GrabBitmap() {
    return chain_.grab();
}

}  // namespace nerla
