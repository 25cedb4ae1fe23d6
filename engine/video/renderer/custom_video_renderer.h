// ICustomVideoRenderer: hands decoded video to the host's callbacks through
// the "Custom Video Renderer" sink; shows nothing itself.
#pragma once

#include <memory>

#include "frame/custom_renderer_data.h"
#include "video/renderer/own_video_renderer.h"
#include "video/renderer/renderer_branch.h"
#include "video/renderer/video_renderer.h"

namespace nerla {

class ICustomVideoRenderer final : public IVideoRenderer2 {
  public:
    explicit ICustomVideoRenderer(const CustomRendererData& data)
        : renderer_(std::make_shared<COwnVideoRenderer>(data)) {}
    ~ICustomVideoRenderer() override { Destroy(); }

    bool QueryVideoInfo(NerlaChannelInfo& info) override;
    int32_t BindWindow(NerlaWindow, const NerlaRect*) override { return 0; }
    int32_t RepaintFrame(NerlaWindow, uintptr_t) override { return 0; }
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
    // Takes the sink out and tells the host the frames have ended.
    void Destroy() override;

  private:
    std::shared_ptr<COwnVideoRenderer> renderer_;
    RendererBranch branch_;
};

}  // namespace nerla
