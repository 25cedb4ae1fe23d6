// IVMR9RendererMIX: a channel shown as one layer of the library-wide
// multi-layer mixer, which presents every layer into the mixing window.
#pragma once

#include <memory>

#include "video/mixer/mix_status.h"
#include "video/renderer/renderer_branch.h"
#include "video/renderer/video_renderer.h"

namespace nerla {

class CMultiVMR9Wizard;

class IVMR9RendererMIX final : public IVideoRenderer2 {
  public:
    ~IVMR9RendererMIX() override { Destroy(); }

    bool QueryVideoInfo(NerlaChannelInfo& info) override;
    // `rect`: the layer's centre offset (x, y) and size (width, height) in
    // percent of its ideal rectangle in the mixing window; the window is not used.
    int32_t BindWindow(NerlaWindow window, const NerlaRect* rect) override;
    int32_t RepaintFrame(NerlaWindow, uintptr_t) override { return 0; }
    // The layer's opacity; the stream number is not used.
    int32_t SetStreamAlpha(int32_t stream, float percent) override;
    float GetStreamAlpha(int32_t stream) override;
    int32_t SetOverlay(const NerlaOverlayBitmap*) override { return 0; }
    // Works the rectangle out in percent of the video and leaves the layer as it is: 0.
    int32_t SetStreamRect(int32_t stream, const NerlaRect& rect) override;
    NerlaBitmap* GrabBitmap() override { return nullptr; }
    int32_t GetColorControlRange(NerlaColorRange&) override { return 0; }
    int32_t SetColorControl(int32_t, float) override { return 0; }
    bool AttachToGraph(RendererSite& channel, GstPad* upstream) override;
    bool VerifyConnection(RendererSite& channel) override;
    int32_t SetViewValue(int32_t) override { return 0; }
    GstPad* sinkPad() override { return branch_.inputPad(); }
    void Destroy() override;

    // The layer's stream id in the mixer (0 before attaching).
    MixStreamId layer() const { return layer_; }
    CMultiVMR9Wizard* wizard() const { return wizard_.get(); }

  private:
    std::shared_ptr<CMultiVMR9Wizard> wizard_;
    MixStreamId layer_ = 0;
    RendererBranch branch_;
};

}  // namespace nerla
