// Hands a listed device to a host's enumeration callback.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/system_devices.h"
#include "nerla.h"

namespace nerla {

// Calls `callback` for every device, its name in UTF-16 (0x80000000) or
// ANSI (0, at most 260 bytes); no call without a callback or for another
// encoding. Returns the number of devices.
int32_t announceDevices(const std::vector<SystemDevice>& devices, NerlaDeviceProc callback,
                        uint32_t encoding, void* user);

}  // namespace nerla
