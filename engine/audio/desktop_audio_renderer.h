// The audio renderer that plays through the desktop's sound server
// (PulseAudio or PipeWire): its default output, or the n-th output device.
// Without a server the default output discards the sound at its real-time
// pace, as the null renderer does.
#pragma once

#include "audio/audio_renderer.h"
#include "frame/gst_ptr.h"
#include "frame/pipeline_branch.h"

namespace nerla {

class IDesktopAudioRenderer final : public IAudioRenderer2 {
  public:
    // choice -1: the default output; n >= 1: the n-th device of
    // Nerla_GetAudioRenderers. False when there is no such device.
    bool AttachToGraph(RendererSite& channel, int32_t choice) override;
    bool VerifyConnection(RendererSite& channel, GstPad* upstream) override;
    bool QueryAudioInfo(NerlaChannelInfo& info) override;
    void Activate() override { branch_.activate(); }
    GstPad* sinkPad() override { return branch_.sinkPad(); }
    void Destroy() override;

    int32_t GetVolume() const override { return volume_; }
    bool SetVolume(int32_t volume) override;
    int32_t GetPan() const override { return balance_; }
    bool SetPan(int32_t balance) override;

  private:
    PipelineBranch branch_;
    // The bin's "nerlaoutputlevel", from AttachToGraph until Destroy.
    GstPtr<GstElement> level_;
    int32_t volume_ = 100;
    int32_t balance_ = 0;
};

}  // namespace nerla
