// Capture channels: live devices in the channel's graph, and the camera's
// controls.
#include "frame/library.h"
#include "frame/log.h"
#include "frame/system_devices.h"
#include "graph/capture_source.h"
#include "graph/direct_show.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

// An audio device takes this capability when it has it (a camera takes its
// largest picture).
constexpr size_t kCaptureCapability = 10;
// How long the open waits for the camera's picture format to reach the
// renderer, so that the channel's information holds its size.
constexpr std::chrono::milliseconds kFormatTimeout{5000};

}  // namespace

bool IDirectShow::OpenCapture(int32_t audio, int32_t video) {
    std::lock_guard command(commandLock_);
    if (!createGraph()) {
        return false;
    }
    GstElement* pipeline = GST_ELEMENT(pipeline_.get());
    gst_element_set_state(pipeline, GST_STATE_READY);
    bool videoAdded = false;
    bool audioAdded = false;
    for (const auto& [deviceClass, number] :
         {std::pair{DeviceClass::VideoSource, video}, std::pair{DeviceClass::AudioSource, audio}}) {
        if (number <= 0) {
            continue;
        }
        std::optional<CaptureSource> source =
            addCaptureSource(pipeline_.get(), deviceClass, number, kCaptureCapability);
        if (!source) {
            continue;
        }
        (deviceClass == DeviceClass::VideoSource ? videoAdded : audioAdded) = true;
        if (source->output) {
            builder_->renderStream(source->output.get());
        }
        if (!source->node.empty()) {
            if (std::unique_ptr<V4l2Controls> controls = V4l2Controls::open(source->node)) {
                camera_ = std::make_unique<CameraControl>(std::move(controls));
            }
        }
    }
    if (!videoAdded && !audioAdded) {
        setError(NERLA_ERROR_DEVICE);
        return false;
    }
    // Live sources do not preroll; they start when the channel plays.
    if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        GST_INFO("the capture devices do not start");
        setError(NERLA_ERROR_DEVICE);
        return false;
    }
    // The formats are known once they reached the renderers, as a file's
    // are once it prerolled: the channel's information and its audio
    // processor's callbacks need them.
    GstPtr<GstPad> videoInput;
    GstPtr<GstPad> audioInput;
    {
        std::lock_guard guard(renderersLock_);
        videoInput = refGst(videoAdded ? mainVideoInput() : nullptr);
        audioInput = refGst(audioAdded && processor_.sinkLinked() ? processor_.sinkPad() : nullptr);
    }
    for (GstPad* input : {videoInput.get(), audioInput.get()}) {
        if (input && !waitForCaps(input, kFormatTimeout)) {
            GST_INFO("no format reached %s:%s", GST_DEBUG_PAD_NAME(input));
        }
    }
    finishGraph();
    // Nothing to seek in, and no length.
    seeksRefused_.store(true);
    state_.store(NERLA_STATE_STOPPED);
    watchVideoSize();
    watchBus();
    setError(NERLA_OK);
    return true;
}

int32_t IDirectShow::CameraControlGetRange(int32_t property, int32_t* range) {
    std::lock_guard command(commandLock_);
    const std::optional<CameraControl::Range> found =
        camera_ && range ? camera_->GetRange(property) : std::nullopt;
    if (!found) {
        return 0;
    }
    range[0] = found->minimum;
    range[1] = found->maximum;
    range[2] = found->step;
    range[3] = found->defaultValue;
    range[4] = found->flags;
    return 1;
}

int32_t IDirectShow::CameraControlGetProp(int32_t property) {
    std::lock_guard command(commandLock_);
    return camera_ ? camera_->GetProp(property).value_or(0) : 0;
}

int32_t IDirectShow::CameraControlSetProp(int32_t property, int32_t value, int32_t flags) {
    std::lock_guard command(commandLock_);
    return camera_ && camera_->SetProp(property, value, flags) ? 1 : 0;
}

}  // namespace nerla
