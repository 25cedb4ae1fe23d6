/*
 * Shows a channel as one layer of the shared mixer wizard: AttachToGraph reserves a layer, wraps
 * it in a layer sink and links that into the channel's pipeline, and Destroy gives the layer back
 * and detaches the branch. The placement and opacity calls go through the wizard's mixer control
 * and do nothing while no layer is held, so they may be called before attaching or after Destroy.
 */
#include "video/renderer/vmr9_renderer_mix.h"

#include "frame/gst_ptr.h"
#include "frame/log.h"
#include "frame/message_hook.h"
#include "video/mixer/mix_geometry.h"
#include "video/mixer/mix_layer_sink.h"
#include "video/mixer/mixing_shared.h"
#include "video/mixer/multi_vmr9_wizard.h"
#include "video/renderer/pad_video_info.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {

bool IVMR9RendererMIX::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    // Attaching twice, or to a channel without a graph, is refused, so a layer already held is
    // never overwritten.
    if (wizard_ || !channel.GetGraph()) {
        return false;
    }
    std::shared_ptr<CMultiVMR9Wizard> wizard = MixingShared::instance().wizard();
    if (!wizard) {
        return false;
    }
    MixStreamId layer = 0;
    if (wizard->Attach(layer) != MixStatus::Ok) {
        return false;
    }
    GstElement* sink = makeMixLayerSink(wizard, layer);
    if (!sink) {
        // The layer is returned before reporting, so a failed sink does not keep a mixer slot.
        wizard->Detach(layer);
        showMessage("Error", "Failed to set VMR9 to the renderless mode");
        return false;
    }
    // Names are unique in a pipeline.
    GstPtr<GstElement> named(gst_bin_get_by_name(GST_BIN(channel.GetGraph()), kMixLayerSinkName));
    if (named) {
        // A null name makes GStreamer give the sink a generated unique one, so a second mixing
        // channel can join the same pipeline.
        gst_object_set_name(GST_OBJECT(sink), nullptr);
    }
    wizard_ = std::move(wizard);
    layer_ = layer;
    CMultiVMR9MixerControl* mixer = wizard_->GetMixerControl();
    if (const std::optional<NerlaRect> area = MixingShared::instance().windowRect();
        mixer && area) {
        mixer->SetIdealOutputRect(layer_, area->right, area->bottom);
    }
    // On a failed link Destroy detaches the layer just stored, leaving the object as it was before
    // the call.
    if (!branch_.attach(channel.GetGraph(), sink, upstream)) {
        Destroy();
        return false;
    }
    GST_DEBUG("mixing renderer attached as layer %" G_GUINT64_FORMAT, layer_);
    return true;
}

// An unconnected sink leaves the pipeline at once.
bool IVMR9RendererMIX::VerifyConnection(RendererSite& /*channel*/) {
    if (branch_.linked()) {
        return true;
    }
    Destroy();
    return false;
}

void IVMR9RendererMIX::Destroy() {
    if (wizard_) {
        wizard_->Detach(layer_);
    }
    branch_.detach();
    wizard_.reset();
    layer_ = 0;
}

bool IVMR9RendererMIX::QueryVideoInfo(NerlaChannelInfo& info) {
    GstElement* bin = branch_.element();
    if (!bin) {
        return false;
    }
    GstPtr<GstPad> pad(gst_element_get_static_pad(bin, "sink"));
    return videoInfoFromPad(pad.get(), info);
}

int32_t IVMR9RendererMIX::BindWindow(NerlaWindow /*window*/, const NerlaRect* rect) {
    if (!rect) {
        // Without a rectangle the call answers 1 and changes nothing; every other path answers 0,
        // whether the layer was placed or not.
        return 1;
    }
    CMultiVMR9MixerControl* mixer = wizard_ ? wizard_->GetMixerControl() : nullptr;
    const std::optional<NerlaRect> area = MixingShared::instance().windowRect();
    if (!mixer || !area) {
        return 0;
    }
    const std::optional<MixRect> ideal =
        mixer->GetIdealOutputRect(layer_, area->right - area->left, area->bottom - area->top);
    if (!ideal) {
        return 0;
    }
    // placedRect may yield nothing, and then the layer keeps its current output rectangle.
    if (const std::optional<MixRect> placed = placedRect(*ideal, *rect)) {
        mixer->SetOutputRect(layer_, *placed);
    }
    return 0;
}

int32_t IVMR9RendererMIX::SetStreamAlpha(int32_t /*stream*/, float percent) {
    CMultiVMR9MixerControl* mixer = wizard_ ? wizard_->GetMixerControl() : nullptr;
    // opacityOfPercent may reject the percentage; then, as without a mixer, the call answers 0.
    const std::optional<float> opacity = opacityOfPercent(percent);
    if (!mixer || !opacity) {
        return 0;
    }
    return mixer->SetAlpha(layer_, *opacity) == MixStatus::Ok ? 1 : 0;
}

float IVMR9RendererMIX::GetStreamAlpha(int32_t /*stream*/) {
    CMultiVMR9MixerControl* mixer = wizard_ ? wizard_->GetMixerControl() : nullptr;
    const std::optional<float> opacity = mixer ? mixer->GetAlpha(layer_) : std::nullopt;
    // The mixer's opacity is scaled back to percent, so 0.5 reads as 50; with no layer the answer
    // is 0.
    return opacity ? *opacity * 100.0f : 0.0f;
}

int32_t IVMR9RendererMIX::SetStreamRect(int32_t /*stream*/, const NerlaRect& rect) {
    NerlaChannelInfo info{};
    if (wizard_ && QueryVideoInfo(info)) {
        if (const std::optional<MixRect> fitted =
                percentOfVideo(rect, info.videoWidth, info.videoHeight)) {
            GST_DEBUG("layer %" G_GUINT64_FORMAT " rectangle (%g, %g, %g, %g) not applied", layer_,
                      fitted->left, fitted->top, fitted->right, fitted->bottom);
        }
    }
    return 0;
}

}  // namespace nerla
