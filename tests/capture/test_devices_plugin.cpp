// A GStreamer plug-in for tests only: a device provider of test sources
// with fixed capabilities, so that capture devices exist on any machine.
//   "Nerla Test Camera"        640x480 and 1280x720 at 30 fps
//   "Nerla Test Strip Camera"  a size list, a rate range, a size without a
//                              rate and a capability that is no picture
//   "Nerla Test Microphone"    2 x 16 bit at 44100 Hz, 1 x 32 bit at 48000 Hz
// Loaded with gst_plugin_load_file or found through GST_PLUGIN_PATH.
#include <gst/gst.h>

namespace {

struct TestDevice {
    const char* name;
    const char* deviceClass;
    const char* factory;
    const char* caps;
};

constexpr TestDevice kDevices[] = {
    {"Nerla Test Camera", "Video/Source", "videotestsrc",
     "video/x-raw,format=I420,width=640,height=480,framerate=30/1;"
     "video/x-raw,format=I420,width=1280,height=720,framerate=30/1"},
    {"Nerla Test Strip Camera", "Video/Source", "videotestsrc",
     "video/x-raw,format=I420,width={320,160},height=120,framerate=[15/1,25/1];"
     "video/x-raw,format=I420,width=96,height=64;"
     "application/x-nerla-test"},
    {"Nerla Test Microphone", "Audio/Source", "audiotestsrc",
     "audio/x-raw,format=S16LE,layout=interleaved,channels=2,rate=44100;"
     "audio/x-raw,format=F32LE,layout=interleaved,channels=1,rate=48000"},
};

// The device: makes a live test source.
struct NerlaTestDevice {
    GstDevice parent;
    const char* factory;
};
struct NerlaTestDeviceClass {
    GstDeviceClass parent;
};

G_DEFINE_TYPE(NerlaTestDevice, nerla_test_device, GST_TYPE_DEVICE)

GstElement* createElement(GstDevice* device, const gchar* name) {
    GstElement* source =
        gst_element_factory_make(reinterpret_cast<NerlaTestDevice*>(device)->factory, name);
    if (source) {
        g_object_set(source, "is-live", TRUE, nullptr);
    }
    return source;
}

void nerla_test_device_class_init(NerlaTestDeviceClass* klass) {
    GST_DEVICE_CLASS(klass)->create_element = createElement;
}

void nerla_test_device_init(NerlaTestDevice*) {}

// The provider: lists the three devices.
struct NerlaTestDeviceProvider {
    GstDeviceProvider parent;
};
struct NerlaTestDeviceProviderClass {
    GstDeviceProviderClass parent;
};

G_DEFINE_TYPE(NerlaTestDeviceProvider, nerla_test_device_provider, GST_TYPE_DEVICE_PROVIDER)

GList* probe(GstDeviceProvider*) {
    GList* devices = nullptr;
    for (const TestDevice& d : kDevices) {
        GstCaps* caps = gst_caps_from_string(d.caps);
        auto* device = static_cast<NerlaTestDevice*>(
            g_object_new(nerla_test_device_get_type(), "display-name", d.name, "device-class",
                         d.deviceClass, "caps", caps, nullptr));
        gst_caps_unref(caps);
        device->factory = d.factory;
        devices = g_list_append(devices, device);
    }
    return devices;
}

void nerla_test_device_provider_class_init(NerlaTestDeviceProviderClass* klass) {
    GstDeviceProviderClass* provider = GST_DEVICE_PROVIDER_CLASS(klass);
    provider->probe = probe;
    gst_device_provider_class_set_static_metadata(provider, "Nerla test devices",
                                                  "Source/Video/Audio",
                                                  "Test sources as capture devices", "Nerla");
}

void nerla_test_device_provider_init(NerlaTestDeviceProvider*) {}

gboolean pluginInit(GstPlugin* plugin) {
    return gst_device_provider_register(plugin, "nerlatestdeviceprovider", GST_RANK_PRIMARY,
                                        nerla_test_device_provider_get_type());
}

}  // namespace

#define PACKAGE "nerla-tests"
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, nerlatestdevices,
                  "Test sources as capture devices", pluginInit, "1.0", "LGPL", PACKAGE,
                  "https://example.invalid/nerla")
