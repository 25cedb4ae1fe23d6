/*
 * Implements the stereoscopic renderer on top of a CAllocator presenter and its sink bin.
 * AttachToGraph starts the presenter, builds the bin and adds it locked through the branch. A
 * "linked" signal handler unlocks the bin once decoded video arrives. The method then sets the
 * source layout, either fixed or followed through the detector. Most other methods forward to the
 * presenter and return 0 or empty when it is absent. Destroy clears the handlers first, then the
 * branch, sink and presenter.
 */
#include "video/renderer/vmr9_renderer_3d.h"

#include <cstdlib>

#include "frame/log.h"
#include "frame/stream_flags.h"
#include "video/layout_detector.h"
#include "video/presenter/allocator.h"
#include "video/presenter/video_sink.h"
#include "video/renderer/pad_video_info.h"

#define GST_CAT_DEFAULT nerla_video_debug

namespace nerla {
namespace {

// The picture controls, with the ranges of a video mixer's processing
// amplifier: brightness -100..100 (default 0, step 1) in 8-bit luma steps,
// contrast 0..10 (1, 0.01) as a luma gain, hue -180..180 (0, 1) in degrees,
// saturation 0..10 (1, 0.01) as a chroma gain.
struct ControlRange {
    int32_t control;
    float minimum, maximum, defaultValue, step;
    float ColorControls::*field;
};
// Control numbers are single bit values, but lookup needs an exact match, so a combined value such
// as 3 finds no range.
constexpr ControlRange kControls[] = {
    {1, -100.0f, 100.0f, 0.0f, 1.0f, &ColorControls::brightness},
    {2, 0.0f, 10.0f, 1.0f, 0.01f, &ColorControls::contrast},
    {4, -180.0f, 180.0f, 0.0f, 1.0f, &ColorControls::hue},
    {8, 0.0f, 10.0f, 1.0f, 0.01f, &ColorControls::saturation},
};

const ControlRange* controlRange(int32_t control) {
    for (const ControlRange& range : kControls) {
        if (range.control == control) {
            return &range;
        }
    }
    return nullptr;
}

}  // namespace

IVMR9Renderer3D::~IVMR9Renderer3D() {
    // Destroy handles a renderer that was never attached, since each step checks what it clears.
    Destroy();
}

// Decoded video reached the renderer: it follows the pipeline from now on.
static void onLinked(GstPad* /*pad*/, GstPad* /*peer*/, gpointer bin) {
    // The bin passed at connect time is unlocked. Destroy disconnects this handler before the
    // branch releases the bin.
    gst_element_set_locked_state(GST_ELEMENT(bin), FALSE);
    gst_element_sync_state_with_parent(GST_ELEMENT(bin));
}

bool IVMR9Renderer3D::AttachToGraph(RendererSite& channel, GstPad* upstream) {
    GstPipeline* pipeline = channel.GetGraph();
    // Attaching twice is refused while the branch already holds an element.
    if (!pipeline || branch_.element()) {
        return false;
    }
    // The presenter makes its GL device while the channel builds its graph;
    // an extra window's branch is linked at once and waits for it here.
    presenter_ = CAllocator::start();
    // Only a branch fed from upstream needs the GL device ready now. The channel's own branch is
    // checked later through readyToRender.
    if (!presenter_ || (upstream && !presenter_->deviceReady())) {
        presenter_.reset();
        return false;
    }
    GstElement* bin = makeVideoSinkBin(presenter_, kVideoSinkName, "Nerla Presenter");
    if (!bin) {
        presenter_.reset();
        return false;
    }
    // This keeps its own reference to the presenter element inside the bin, looked up by name.
    sink_.reset(gst_bin_get_by_name(GST_BIN(bin), "Nerla Presenter"));
    // Waits in locked state until decoded video is linked, so that a medium
    // without video still prerolls.
    if (!branch_.attach(pipeline, bin)) {
        // Destroy also drops the presenter started above.
        Destroy();
        return false;
    }
    linkedHandler_ = g_signal_connect(branch_.sinkPad(), "linked", G_CALLBACK(&onLinked), bin);
    // A failed link to upstream is only logged, and attaching still succeeds.
    if (upstream && gst_pad_link(upstream, branch_.sinkPad()) != GST_PAD_LINK_OK) {
        GST_WARNING("stereoscopic renderer cannot be linked to %s:%s",
                    GST_DEBUG_PAD_NAME(upstream));
    }
    // With a detector, its initial layout takes precedence over the layout in the flags.
    const SourceLayout layout = detector_ ? detector_->initialLayout() : sourceLayout(flags_);
    presenter_->SetSourceLayout(layout);
    if (detector_) {
        detector_->watch(branch_.sinkPad(),
                         [presenter = std::weak_ptr<CAllocator>(presenter_)](SourceLayout found) {
                             if (std::shared_ptr<CAllocator> alive = presenter.lock()) {
                                 alive->ChangeSourceLayout(found);
                             }
                         });
    }
    // What decoders give most often.
    presenter_->Prepare(FrameFormat::I420);
    GST_DEBUG("stereoscopic renderer attached, layout %d", static_cast<int>(layout));
    return true;
}

bool IVMR9Renderer3D::readyToRender() {
    return presenter_ && presenter_->deviceReady();
}

bool IVMR9Renderer3D::VerifyConnection(RendererSite& /*channel*/) {
    return branch_.sinkLinked();
}

void IVMR9Renderer3D::Destroy() {
    if (presenter_) {
        presenter_->setExposeHandler({});
    }
    if (detector_) {
        detector_->stop();
    }
    // The handler ID is only valid while the pad exists, so it is disconnected before
    // branch_.detach.
    if (linkedHandler_ && branch_.sinkPad()) {
        g_signal_handler_disconnect(branch_.sinkPad(), linkedHandler_);
    }
    linkedHandler_ = 0;
    branch_.detach();
    sink_.reset();
    presenter_.reset();
}

bool IVMR9Renderer3D::QueryVideoInfo(NerlaChannelInfo& info) {
    // Size and rate come from the sink pad's negotiated caps, and only while a presenter exists.
    return presenter_ && videoInfoFromPad(branch_.sinkPad(), info);
}

int32_t IVMR9Renderer3D::BindWindow(NerlaWindow window, const NerlaRect* rect) {
    if (!presenter_) {
        // Without a presenter this returns 1; success returns 0. A null window or rect leaves that
        // setting unchanged.
        return 1;
    }
    if (window) {
        presenter_->SetVideoClippingWindow(window);
    }
    if (rect) {
        presenter_->SetDevicePosition(*rect);
    }
    return 0;
}

int32_t IVMR9Renderer3D::RepaintFrame(NerlaWindow /*window*/, uintptr_t /*deviceContext*/) {
    return presenter_ ? presenter_->RepaintVideo() : 0;
}

int32_t IVMR9Renderer3D::SetStreamAlpha(int32_t stream, float percent) {
    // The negated range test also rejects NaN.
    if (stream < 0 || stream >= kStreams || !(percent >= 0.0f && percent <= 100.0f)) {
        return 0;
    }
    // Every stream's value is stored, but only stream 0 reaches the presenter, scaled to a
    // fraction: 50 becomes 0.5.
    alpha_[stream] = percent;
    if (stream == 0 && presenter_) {
        presenter_->SetStreamAlpha(percent / 100.0f);
    }
    return 1;
}

float IVMR9Renderer3D::GetStreamAlpha(int32_t stream) {
    return stream >= 0 && stream < kStreams ? alpha_[stream] : 0.0f;
}

int32_t IVMR9Renderer3D::SetOverlay(const NerlaOverlayBitmap* overlay) {
    return presenter_ && overlay && presenter_->SetOverlay(*overlay) ? 1 : 0;
}

int32_t IVMR9Renderer3D::SetStreamRect(int32_t stream, const NerlaRect& rect) {
    NerlaChannelInfo info{};
    if (!presenter_ || stream < 0 || stream >= kStreams || !QueryVideoInfo(info) ||
        info.videoWidth <= 0 || info.videoHeight <= 0) {
        return 0;
    }
    // Whole percentages of the video size, as fractions.
    auto fraction = [](int32_t coordinate, int32_t size) {
        // Integer division truncates to a whole percent. For example, left 100 of width 640 gives
        // 10000/640 = 15, so 0.15.
        return static_cast<float>(coordinate * 100 / size) / 100.0f;
    };
    const std::array<float, 4> normalised = {
        fraction(rect.left, info.videoWidth), fraction(rect.top, info.videoHeight),
        fraction(rect.right, info.videoWidth), fraction(rect.bottom, info.videoHeight)};
    // Empty or inverted rectangles are rejected after rounding, so a rect narrower than one
    // percent fails too.
    if (!(normalised[2] > normalised[0]) || !(normalised[3] > normalised[1])) {
        return 0;
    }
    // Other streams in range return 1 but change nothing.
    if (stream == 0) {
        presenter_->SetOutputRect(normalised);
    }
    return 1;
}

int32_t IVMR9Renderer3D::GetColorControlRange(NerlaColorRange& range) {
    const ControlRange* known = controlRange(range.control);
    if (!presenter_ || !known) {
        return 0;
    }
    range.minimum = known->minimum;
    range.maximum = known->maximum;
    range.defaultValue = known->defaultValue;
    range.step = known->step;
    return 1;
}

int32_t IVMR9Renderer3D::SetColorControl(int32_t control, float value) {
    if (!presenter_) {
        return 0;
    }
    const ControlRange* known = controlRange(control);
    if (!known) {
        return 1;  // no control flagged: nothing changes
    }
    // The negated test also rejects NaN.
    if (!(value >= known->minimum && value <= known->maximum)) {
        return 0;
    }
    // Only the chosen field changes. The other controls keep the presenter's current values.
    ColorControls controls = presenter_->colorControls();
    controls.*(known->field) = value;
    presenter_->SetColorControls(controls);
    return 1;
}

int32_t IVMR9Renderer3D::SetViewValue(int32_t value) {
    if (!presenter_) {
        return 0;
    }
    return presenter_->SelectView(value) ? 1 : 0;
}

std::optional<ViewValue> IVMR9Renderer3D::view() const {
    return presenter_ ? std::optional<ViewValue>(presenter_->view()) : std::nullopt;
}

NerlaBitmap* IVMR9Renderer3D::GrabBitmap() {
    std::optional<CAllocator::Picture> picture =
        presenter_ ? presenter_->GrabPresented() : std::nullopt;
    // No presenter, no presented picture or a non-positive size all return null.
    if (!picture || picture->width <= 0 || picture->height <= 0) {
        return nullptr;
    }
    // Each pixel takes 4 bytes. For example, 640×480 gives a stride of 2560 and 1,228,800 bytes.
    const size_t rowBytes = static_cast<size_t>(picture->width) * 4;
    const size_t bytes = rowBytes * static_cast<size_t>(picture->height);
    // A picture buffer shorter than its stated size returns null rather than being read past its
    // end.
    if (picture->rgba.size() < bytes) {
        return nullptr;
    }
    // One block, as Nerla_FreeMem frees it: the record, then the pixels.
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof(NerlaBitmap) + bytes));
    if (!block) {
        return nullptr;
    }
    auto* bitmap = reinterpret_cast<NerlaBitmap*>(block);
    bitmap->width = picture->width;
    bitmap->height = picture->height;
    bitmap->stride = static_cast<int32_t>(rowBytes);
    bitmap->pixels = block + sizeof(NerlaBitmap);
    const uint8_t* rgba = picture->rgba.data();
    // Bytes 0 and 2 of each pixel swap places, and bytes 1 and 3 stay put.
    for (size_t i = 0; i < bytes; i += 4) {
        bitmap->pixels[i] = rgba[i + 2];
        bitmap->pixels[i + 1] = rgba[i + 1];
        bitmap->pixels[i + 2] = rgba[i];
        bitmap->pixels[i + 3] = rgba[i + 3];
    }
    return bitmap;
}

std::optional<std::array<int, 2>> IVMR9Renderer3D::FramePointAt(int x, int y) {
    // Without a presenter, no point is returned.
    return presenter_ ? presenter_->FramePointAt(x, y) : std::nullopt;
}

}  // namespace nerla
