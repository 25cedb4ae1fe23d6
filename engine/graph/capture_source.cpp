/*
 * Builds a capture device's chain inside a pipeline, and waits for a pad to get caps.
 * addCaptureSource finds the device and creates its source element. A capsfilter holds the source
 * to the capability chooseCapability picks, or to all the device offers. Video then gets a decoder
 * when its caps are not video/x-raw, plus a videoconvert. The elements are added and linked in
 * that order, each added one following the pipeline's state. waitForCaps connects to the pad's
 * caps notification before it checks the current caps, so caps that arrive in between are not
 * missed.
 */
#include "graph/capture_source.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>

#include "frame/log.h"
#include "graph/capture_profiles.h"

#define GST_CAT_DEFAULT nerla_graph_debug

namespace nerla {
namespace {

// The node a V4L2 device names in its properties.
std::string nodeOf(GstDevice* device) {
    // gst_device_get_properties gives a copy this function owns, hence the free before returning.
    GstStructure* properties = gst_device_get_properties(device);
    if (!properties) {
        return {};
    }
    std::string node;
    // api.v4l2.path is tried before device.path; the first present wins, and the node stays empty
    // when neither is there.
    for (const char* key : {"api.v4l2.path", "device.path"}) {
        if (const char* path = gst_structure_get_string(properties, key)) {
            node = path;
            break;
        }
    }
    gst_structure_free(properties);
    return node;
}

// A decoder for compressed pictures (a camera's image/jpeg), or null.
GstElement* decoderFor(const GstCaps* caps) {
    // Empty or ANY caps have no first structure to judge by, so they get no decoder.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps)) {
        return nullptr;
    }
    // Only the first structure is judged: raw video goes straight to videoconvert.
    if (std::string_view(gst_structure_get_name(gst_caps_get_structure(caps, 0))) ==
        "video/x-raw") {
        return nullptr;
    }
    // The candidates are video and image decoders of at least marginal rank; the filter keeps
    // those whose sink template can take these caps, and the first of them is created.
    GList* decoders = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO |
            GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE,
        GST_RANK_MARGINAL);
    GList* fitting = gst_element_factory_list_filter(decoders, caps, GST_PAD_SINK, FALSE);
    GstElement* decoder =
        fitting ? gst_element_factory_create(GST_ELEMENT_FACTORY(fitting->data), nullptr) : nullptr;
    // Both factory lists are freed here, and the new element, still floating, passes to the
    // caller.
    gst_plugin_feature_list_free(fitting);
    gst_plugin_feature_list_free(decoders);
    return decoder;
}

}  // namespace

std::optional<CaptureSource> addCaptureSource(GstPipeline* pipeline, DeviceClass deviceClass,
                                              int32_t number, size_t fallback) {
    const GstPtr<GstDevice> device = deviceAt(deviceClass, number);
    if (!device) {
        GST_INFO("no capture device %d", number);
        return std::nullopt;
    }
    const bool video = deviceClass == DeviceClass::VideoSource;
    GstElement* source = gst_device_create_element(
        device.get(), video ? "Video Capture Device" : "Audio Capture Device");
    if (!source) {
        return std::nullopt;
    }
    // The capability: the filter lets the device offer nothing else.
    const std::vector<CaptureCapability> capabilities = deviceCapabilities(device.get());
    const std::optional<size_t> chosen = chooseCapability(capabilities, fallback);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    // Without a choice the device keeps to what it offers.
    CapsPtr caps(chosen ? gst_caps_copy(capabilities[*chosen].caps.get())
                        : gst_device_get_caps(device.get()));
    // Either may be null; a missing filter is handled in the cleanup below.
    if (filter && caps) {
        g_object_set(filter, "caps", caps.get(), nullptr);
        const GCharPtr text(gst_caps_to_string(caps.get()));
        GST_INFO("capture device %d set to %s", number, text.get());
    }
    // The decoder is chosen from the same caps the filter holds, so a compressed capability gets a
    // decoder before videoconvert.
    GstElement* decoder = video ? decoderFor(caps.get()) : nullptr;
    GstElement* convert = video ? gst_element_factory_make("videoconvert", nullptr) : nullptr;
    // Audio needs only source and filter, while video also needs the converter; a missing decoder
    // does not end this function.
    if (!filter || (video && !convert)) {
        for (GstElement* element : {source, filter, decoder, convert}) {
            if (element) {
                // ref_sink takes the floating reference, so the unref destroys each element that
                // no bin owns yet.
                gst_object_unref(gst_object_ref_sink(element));
            }
        }
        return std::nullopt;
    }
    std::vector<GstElement*> chain = {source, filter};
    if (decoder) {
        chain.push_back(decoder);
    }
    if (convert) {
        chain.push_back(convert);
    }
    // The source joins the pipeline before the others: then it is in, even
    // when a later element cannot be.
    bool linked = gst_bin_add(GST_BIN(pipeline), source);
    GstElement* previous = source;
    for (size_t i = 1; i < chain.size(); ++i) {
        // After a failed add or link, the remaining elements never joined the pipeline, so they
        // are freed here.
        if (!linked) {
            gst_object_unref(gst_object_ref_sink(chain[i]));
            continue;
        }
        // The elements link in the order source, filter, decoder, convert; previous advances so
        // that each one links to the element before it.
        linked = gst_bin_add(GST_BIN(pipeline), chain[i]) && gst_element_link(previous, chain[i]);
        previous = chain[i];
    }
    // Only the elements the pipeline took are synced, so in a running pipeline they start along
    // with it.
    for (GstElement* element : chain) {
        if (GST_OBJECT_PARENT(element) == GST_OBJECT(pipeline)) {
            gst_element_sync_state_with_parent(element);
        }
    }
    CaptureSource added;
    // The output is the converter's src pad for video and the filter's for audio; the GstPtr holds
    // the reference get_static_pad returns.
    if (linked) {
        added.output.reset(gst_element_get_static_pad(chain.back(), "src"));
    } else {
        GST_WARNING("capture device %d stays unrendered", number);
    }
    if (video) {
        added.node = nodeOf(device.get());
    }
    return added;
}

bool waitForCaps(GstPad* pad, std::chrono::milliseconds limit) {
    struct Arrival {
        std::mutex lock;
        std::condition_variable arrived;
        bool caps = false;
    };
    // Shared with the handler, which may still run while it is disconnected.
    // The pad announces its caps once it holds them (a probe would see the
    // event before).
    auto arrival = std::make_shared<Arrival>();
    // The closure owns a heap copy of the shared_ptr, deleted by the destroy notify, so the
    // Arrival outlives this function if the handler is still running on a streaming thread.
    const gulong handler = g_signal_connect_data(
        pad, "notify::caps", G_CALLBACK(+[](GstPad*, GParamSpec*, gpointer data) {
            Arrival& a = **static_cast<std::shared_ptr<Arrival>*>(data);
            std::lock_guard guard(a.lock);
            a.caps = true;
            a.arrived.notify_all();
        }),
        new std::shared_ptr<Arrival>(arrival),
        [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Arrival>*>(data); },
        GConnectFlags{});
    // The check comes after connecting: caps set before it are seen here, and caps set after it
    // raise the flag.
    bool has = gst_pad_has_current_caps(pad);
    if (!has) {
        std::unique_lock guard(arrival->lock);
        // The predicate filters spurious wakeups, and wait_for returns the flag's value when the
        // limit runs out.
        has = arrival->arrived.wait_for(guard, limit, [&] { return arrival->caps; });
    }
    g_signal_handler_disconnect(pad, handler);
    return has;
}

}  // namespace nerla
