/*
 * Forwards the decoder plug-in interface to the engine's functions.
 */
#include "DecoderPlugin.h"

#include "velmarc.h"

namespace {

class TVelmarcPlugin : public IDecoderPlugin {
  public:
    // Any nonzero answer counts as available.
    bool CheckHardwareDecoder(int decoder) override {
        return Nerla_CheckHardwareDecoder(decoder) != 0;
    }
    void EnableHardwareDecoder(int decoder) override { Nerla_EnableHardwareDecoder(decoder); }
    void AudioDecSetConfig(int option, int value) override {
        Nerla_AUDIODEC_SetConfig(option, value);
    }
};

}  // namespace

// One instance, made on the first call and shared by every caller.
IDecoderPlugin& corvane::velmarcPlugin() {
    static TVelmarcPlugin plugin;
    return plugin;
}
