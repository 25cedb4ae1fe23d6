// INVidiaVideoRenderer: shows decoded video through the NVIDIA 3D Vision
// renderer (INVidiaVision and its drawing device) in the window bound to it.
#pragma once

#include <memory>
#include <optional>

#include "frame/custom_renderer_data.h"
#include "video/renderer/nvidia_vision.h"
#include "video/renderer/renderer_branch.h"
#include "video/renderer/video_renderer.h"

namespace nerla {

class INVidiaVideoRenderer final : public IVideoRenderer2 {
  public:
    // `flags`: the channel's stream-creation flag word (how the eyes are
    // packed); `data`: the callback record whose end callback is called
    // when the renderer goes.
    INVidiaVideoRenderer(uint32_t flags, const std::optional<CustomRendererData>& data);
    ~INVidiaVideoRenderer() override { Destroy(); }

    bool QueryVideoInfo(NerlaChannelInfo& info) override;
    // 1 when the window takes the frames (or none was given), 0 otherwise.
    int32_t BindWindow(NerlaWindow window, const NerlaRect* rect) override;
    // Shows the last picture again; 0 as for a renderer that cannot repaint,
    // also when it did.
    int32_t RepaintFrame(NerlaWindow window, uintptr_t deviceContext) override;
    int32_t SetStreamAlpha(int32_t, float) override { return 0; }
    float GetStreamAlpha(int32_t) override { return 0.0f; }
    int32_t SetOverlay(const NerlaOverlayBitmap*) override { return 0; }
    int32_t SetStreamRect(int32_t, const NerlaRect&) override { return 0; }
    NerlaBitmap* GrabBitmap() override { return nullptr; }
    int32_t GetColorControlRange(NerlaColorRange&) override { return 0; }
    int32_t SetColorControl(int32_t, float) override { return 0; }
    bool AttachToGraph(RendererSite& channel, GstPad* upstream) override;
    bool VerifyConnection(RendererSite& channel) override;
    int32_t SetViewValue(int32_t) override { return 0; }
    GstPad* sinkPad() override { return branch_.inputPad(); }
    bool readyToRender() override;
    // Takes the sink out and calls the end callback.
    void Destroy() override;

    INVidiaVision& vision() { return *vision_; }

  private:
    std::shared_ptr<INVidiaVision> vision_;
    RendererBranch branch_;
};

}  // namespace nerla
