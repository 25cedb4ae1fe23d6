#include "frame/system_devices.h"

#include "frame/guid.h"
#include "frame/log.h"

#define GST_CAT_DEFAULT nerla_frame_debug

namespace nerla {
namespace {

constexpr const char* kClasses[] = {"Video/Source", "Audio/Source", "Audio/Sink"};

const char* classText(DeviceClass deviceClass) {
    return kClasses[static_cast<int>(deviceClass)];
}

// The factory of the element the device makes ("v4l2src", "pulsesink"); the
// element itself opens nothing until it starts.
std::string factoryNameOf(GstDevice* device) {
    GstElement* made = gst_device_create_element(device, nullptr);
    if (!made) {
        return {};
    }
    GstPtr<GstElement> element(GST_ELEMENT(gst_object_ref_sink(made)));
    GstElementFactory* factory = gst_element_get_factory(element.get());
    return factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)) : "";
}

}  // namespace

std::vector<SystemDevice> listDevices(DeviceClass deviceClass) {
    // One monitor over all three classes: a class's order never depends on
    // which class was asked for.
    GstPtr<GstDeviceMonitor> monitor(gst_device_monitor_new());
    for (const char* classes : kClasses) {
        gst_device_monitor_add_filter(monitor.get(), classes, nullptr);
    }
    std::vector<SystemDevice> devices;
    GList* found = gst_device_monitor_get_devices(monitor.get());
    for (GList* d = found; d; d = d->next) {
        auto* device = GST_DEVICE(d->data);
        if (!gst_device_has_classes(device, classText(deviceClass))) {
            continue;
        }
        GCharPtr name(gst_device_get_display_name(device));
        // All zero for a device that makes no element.
        const std::string factory = factoryNameOf(device);
        devices.push_back({name ? name.get() : "",
                           factory.empty() ? NerlaGUID{} : factoryGuid(factory), refGst(device)});
    }
    g_list_free_full(found, gst_object_unref);
    GST_DEBUG("%zu devices of class %s", devices.size(), classText(deviceClass));
    return devices;
}

GstPtr<GstDevice> deviceAt(DeviceClass deviceClass, int32_t number) {
    std::vector<SystemDevice> devices = listDevices(deviceClass);
    if (number < 1 || static_cast<size_t>(number) > devices.size()) {
        return nullptr;
    }
    return std::move(devices[static_cast<size_t>(number) - 1].device);
}

}  // namespace nerla
