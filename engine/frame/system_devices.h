// The system's capture devices and audio outputs, in the device monitor's
// order. Every list of one class comes from the same walk, so a device
// number means the same device to every export.
#pragma once

#include <gst/gst.h>

#include <string>
#include <vector>

#include "frame/gst_ptr.h"
#include "nerla.h"

namespace nerla {

enum class DeviceClass { VideoSource, AudioSource, AudioSink };

struct SystemDevice {
    std::string name;  // the display name
    NerlaGUID clsid;   // the GUID of its element factory's name
    GstPtr<GstDevice> device;
};

std::vector<SystemDevice> listDevices(DeviceClass deviceClass);

// Device `number` (from 1) of the class, or null.
GstPtr<GstDevice> deviceAt(DeviceClass deviceClass, int32_t number);

}  // namespace nerla
