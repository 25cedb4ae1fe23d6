// The decoder plug-in's functions that the preferences call (Plugins/Velmarc.so,
// linked directly), behind an interface so that tests can stand in for it.
#pragma once

class IDecoderPlugin {
  public:
    virtual ~IDecoderPlugin() = default;
    // Whether hardware decoder `decoder` (1 CUDA, 2 DXVA2, 3 Quick Sync) opens here.
    virtual bool CheckHardwareDecoder(int decoder) = 0;
    // Channels created from now on decode with `decoder`; 0 is the software one.
    virtual void EnableHardwareDecoder(int decoder) = 0;
    // Option 1 mixing on/off, 2 matrix index, 3 layout index.
    virtual void AudioDecSetConfig(int option, int value) = 0;
};

namespace corvane {

// The plug-in linked into the program.
IDecoderPlugin& velmarcPlugin();

}  // namespace corvane
