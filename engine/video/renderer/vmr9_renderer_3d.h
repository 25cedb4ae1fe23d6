// The stereoscopic video renderer object: the engine's own sink with its
// presenter CAllocator, drawing every frame through the view-mode scene.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "frame/gst_ptr.h"
#include "frame/pipeline_branch.h"
#include "video/renderer/video_renderer.h"

namespace nerla {

class CAllocator;
class LayoutDetector;

class IVMR9Renderer3D final : public IVideoRenderer2 {
  public:
    // `flags`: the channel's stream-creation flag word (source layout).
    explicit IVMR9Renderer3D(uint32_t flags) : flags_(flags) {}
    ~IVMR9Renderer3D() override;

    bool QueryVideoInfo(NerlaChannelInfo& info) override;
    int32_t BindWindow(NerlaWindow window, const NerlaRect* rect) override;
    int32_t RepaintFrame(NerlaWindow window, uintptr_t deviceContext) override;
    int32_t SetStreamAlpha(int32_t stream, float percent) override;
    float GetStreamAlpha(int32_t stream) override;
    int32_t SetOverlay(const NerlaOverlayBitmap* overlay) override;
    int32_t SetStreamRect(int32_t stream, const NerlaRect& rect) override;
    // The presented picture drawn again offscreen (view applied).
    NerlaBitmap* GrabBitmap() override;
    int32_t GetColorControlRange(NerlaColorRange& range) override;
    int32_t SetColorControl(int32_t control, float value) override;
    bool AttachToGraph(RendererSite& channel, GstPad* upstream) override;
    bool VerifyConnection(RendererSite& channel) override;
    int32_t SetViewValue(int32_t value) override;
    std::optional<ViewValue> view() const override;
    // The frame pixel shown at (x, y) of the window; null outside the
    // picture or before the first frame.
    std::optional<std::array<int, 2>> FramePointAt(int x, int y);
    GstPad* sinkPad() override { return branch_.sinkPad(); }
    bool readyToRender() override;
    void Destroy() override;

    // Before attaching: the layout comes from `detector`, not the flag word.
    void detectLayout(std::shared_ptr<LayoutDetector> detector) { detector_ = std::move(detector); }

    // The presenter (null before attaching or when it could not be made).
    CAllocator* presenter() const { return presenter_.get(); }
    GstElement* sinkElement() const { return sink_.get(); }

  private:
    static constexpr int kStreams = 2;

    const uint32_t flags_;
    std::shared_ptr<CAllocator> presenter_;
    std::shared_ptr<LayoutDetector> detector_;
    PipelineBranch branch_;
    GstPtr<GstElement> sink_;
    gulong linkedHandler_ = 0;
    std::array<float, kStreams> alpha_ = {100.0f, 100.0f};
};

}  // namespace nerla
