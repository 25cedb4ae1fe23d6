/*
 * Drives an OpenGL window chain behind the mixer. Attaching builds the chain and binds it at once
 * to the library's default window, when there is one. Repaints, overlays and colour ranges are
 * forwarded to the chain, with chain success reported as 1.
 */
#include "video/renderer/evr_renderer.h"

#include "frame/library.h"

namespace nerla {

bool IEVRRenderer::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    if (!chain_.attach(channel, upstream, WindowSinkKind::OpenGL, true)) {
        return false;
    }
    if (const NerlaWindow window = Library::instance().defaultWindow()) {
        chain_.bind(window, nullptr);
    }
    return true;
}

int32_t IEVRRenderer::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    if (!rect) {
        return chain_.bind(window, nullptr) ? 1 : 0;
    }
    // The caller's left/top/right/bottom rectangle becomes the chain's x/y/width/height, e.g.
    // {10,20,110,220} becomes {10,20,100,200}.
    const NerlaRect area{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    return chain_.bind(window, &area) ? 1 : 0;
}

int32_t IEVRRenderer::RepaintFrame(NerlaWindow /*window*/, uintptr_t /*deviceContext*/) {
    return chain_.expose() ? 1 : 0;
}

int32_t IEVRRenderer::SetOverlay(const NerlaOverlayBitmap* overlay) {
    return chain_.mixer().setOverlay(overlay) ? 1 : 0;
}

int32_t IEVRRenderer::GetColorControlRange(NerlaColorRange& range) {
    return chain_.colors().range(range) ? 1 : 0;
}

}  // namespace nerla
