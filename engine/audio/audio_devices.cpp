/*
 * Lists the system's audio sinks by filtering the shared device enumeration.
 */
#include "audio/audio_devices.h"

namespace nerla {

std::vector<AudioDevice> listAudioSinks() {
    return listDevices(DeviceClass::AudioSink);
}

}  // namespace nerla
