/*
 * Converts each device name into the encoding the flag word selects and hands it, with the
 * device's clsid, to the host callback. The returned count covers every device, even when no
 * callback was made.
 */
#include "api/device_callbacks.h"

#include <string>

#include "frame/text.h"

namespace nerla {

int32_t announceDevices(const std::vector<SystemDevice>& devices, NerlaDeviceProc callback,
                        uint32_t encoding, void* user) {
    const auto form = encodingFromExactForm(encoding);
    for (const SystemDevice& device : devices) {
        if (!callback || !form) {
            continue;
        }
        if (*form == TextEncoding::Utf16) {
            const std::u16string name = toUtf16(device.name, 32768);
            callback(name.c_str(), device.clsid, user);
        } else {
            const std::string name = toAnsi(device.name, 260);
            callback(name.c_str(), device.clsid, user);
        }
    }
    return static_cast<int32_t>(devices.size());
}

}  // namespace nerla
