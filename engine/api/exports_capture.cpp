// Capture devices: their lists and capabilities, capture channels and the
// camera's controls.
#include <memory>
#include <string>
#include <vector>

#include "api/device_callbacks.h"
#include "api/export_guard.h"
#include "frame/library.h"
#include "frame/system_devices.h"
#include "frame/text.h"
#include "graph/capture_profiles.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"

using nerla::guarded;

namespace {

std::optional<nerla::DeviceClass> captureClass(uint32_t deviceClass) {
    switch (deviceClass) {
        case NERLA_DEVICE_VIDEO_CAPTURE:
            return nerla::DeviceClass::VideoSource;
        case NERLA_DEVICE_AUDIO_CAPTURE:
            return nerla::DeviceClass::AudioSource;
        default:
            return std::nullopt;
    }
}

}  // namespace

extern "C" {

// Counts every device of the class; names go to the callback as UTF-16
// (0x80000000) or ANSI (0, at most 260 bytes), and to none for another
// encoding.
NERLA_API int32_t NERLA_CALL Nerla_CaptureGetDevices(uint32_t deviceClass, NerlaDeviceProc callback,
                                                     uint32_t encoding, void* user) {
    return guarded(0, [&]() -> int32_t {
        if (!nerla::Library::instance().initialised()) {
            nerla::setError(NERLA_ERROR_INIT);
            return 0;
        }
        const std::optional<nerla::DeviceClass> found = captureClass(deviceClass);
        if (!found) {
            nerla::setError(NERLA_ERROR_ILLPARAM);
            return 0;
        }
        const int32_t count =
            nerla::announceDevices(nerla::listDevices(*found), callback, encoding, user);
        nerla::setError(NERLA_OK);
        return count;
    });
}

// The number of capabilities of device `device` (from 1); each one's text
// goes to the callback, UTF-16 for 0x80000000 and ANSI for anything else.
NERLA_API int32_t NERLA_CALL Nerla_CaptureDeviceProfiles(int32_t device, uint32_t deviceClass,
                                                         NerlaProfileProc callback,
                                                         uint32_t encoding, void* user) {
    return guarded(0, [&]() -> int32_t {
        if (!nerla::Library::instance().initialised()) {
            nerla::setError(NERLA_ERROR_INIT);
            return 0;
        }
        const std::optional<nerla::DeviceClass> found = captureClass(deviceClass);
        if (!found) {
            return 0;
        }
        const nerla::GstPtr<GstDevice> listed = nerla::deviceAt(*found, device);
        if (!listed) {
            return 0;
        }
        const std::vector<nerla::CaptureCapability> capabilities =
            nerla::deviceCapabilities(listed.get());
        const nerla::TextEncoding form =
            encoding == NERLA_FLAG_UNICODE ? nerla::TextEncoding::Utf16 : nerla::TextEncoding::Ansi;
        for (const nerla::CaptureCapability& capability : capabilities) {
            if (!callback) {
                continue;
            }
            const std::string text = nerla::profileText(capability, form);
            if (form == nerla::TextEncoding::Utf16) {
                const std::u16string wide(text.begin(), text.end());  // ASCII
                callback(wide.c_str(), user);
            } else {
                callback(text.c_str(), user);
            }
        }
        nerla::setError(NERLA_OK);
        return static_cast<int32_t>(capabilities.size());
    });
}

// A live channel of video device `videoDevice` and audio device
// `audioDevice` (numbers from 1, 0 or -1 for none); 0 when neither exists.
NERLA_API NerlaHandle NERLA_CALL Nerla_CaptureCreate(int32_t audioDevice, int32_t videoDevice,
                                                     int32_t /*reserved1*/, int32_t /*reserved2*/,
                                                     NerlaWindow win, uint32_t flags) {
    return guarded(0u, [&]() -> NerlaHandle {
        nerla::Library& library = nerla::Library::instance();
        if (!library.initialised()) {
            nerla::setError(NERLA_ERROR_INIT);
            return 0;
        }
        const NerlaWindow window = win ? win : library.defaultWindow();
        auto channel = std::make_unique<nerla::IDirectShow>(flags);
        channel->setTargetWindow(window);
        if (!channel->OpenCapture(audioDevice, videoDevice)) {
            return 0;
        }
        channel->bindVideoWindow(window, nullptr);
        nerla::setError(NERLA_OK);
        return nerla::ChannelList::instance().add(std::move(channel));
    });
}

// Minimum, maximum, step, default and the flags the property can take.
NERLA_API int32_t NERLA_CALL Nerla_CameraControlGetRange(NerlaHandle channel, int32_t property,
                                                         int32_t* range) {
    return guarded(0, [&]() -> int32_t {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        return target ? target->CameraControlGetRange(property, range) : 0;
    });
}

// flags · 256 + value; 0 when the channel has no camera control.
NERLA_API int32_t NERLA_CALL Nerla_CameraControlGetProp(NerlaHandle channel, int32_t property) {
    return guarded(0, [&]() -> int32_t {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        return target ? target->CameraControlGetProp(property) : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_CameraControlSetProp(NerlaHandle channel, int32_t property,
                                                        int32_t value, int32_t flags) {
    return guarded(0, [&]() -> int32_t {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        return target ? target->CameraControlSetProp(property, value, flags) : 0;
    });
}

}  // extern "C"
