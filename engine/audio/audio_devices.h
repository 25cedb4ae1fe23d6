// The desktop's audio outputs: the audio sinks of the system's device list.
#pragma once

#include <vector>

#include "frame/system_devices.h"

namespace nerla {

using AudioDevice = SystemDevice;

std::vector<AudioDevice> listAudioSinks();

}  // namespace nerla
