// The choices the preferences window shows, with their first-start values,
// and the change handlers that pass some of them on.
#pragma once

#include <QStringList>

#include "DecoderPlugin.h"

struct TPreferencesState {
    bool FullScreenMode = true;  // "Start files in fullscreen"
    bool FullScreenClose = false;
    bool Updates = true;
    bool MultiInstance = true;
    bool DisableAudioDec = false;
    bool EnableMixing = false;
    int AudioMatrix = 0;
    int AudioLayout = 0;
    int AudioRenderer = 0;  // 0 = "Default Audio Device"
    bool AC3Bitstream = false;
    bool EAC3Bitstream = false;
    bool TRUEHDBitstream = false;
    bool DTSBitstream = false;
    bool DTSHDBitstream = false;
    bool SavePlaylist = true;
    bool LoadPlaylist = true;
    int PlaylistItems = 0;
    int VideoDecoder = -1;  // -1: nothing selected
    bool DisableVideoDec = false;
};

// The change handlers that restoring the settings runs, as if the user had
// changed the control.
class IPreferenceHandlers {
  public:
    virtual ~IPreferenceHandlers() = default;
    virtual void EnableMixingChange(bool on) = 0;
    virtual void AudioMatrixChange(int index) = 0;
    virtual void AudioLayoutChange(int index) = 0;
    virtual void AudioRendererChange(int index) = 0;
    virtual void VideoDecoderChange(int index) = 0;
};

namespace corvane {

// The engine's audio output devices, in the engine's order (the list's
// "Default Audio Device" comes before them).
QStringList audioRendererNames();

}  // namespace corvane

// The engine and decoder plug-in calls behind those handlers.
class TPreferenceHandlers : public IPreferenceHandlers {
  public:
    explicit TPreferenceHandlers(TPreferencesState& state,
                                 IDecoderPlugin& plugin = corvane::velmarcPlugin())
        : state_(state), plugin_(plugin) {}
    void EnableMixingChange(bool on) override;
    void AudioMatrixChange(int index) override;
    void AudioLayoutChange(int index) override;
    void AudioRendererChange(int index) override;
    void VideoDecoderChange(int index) override;
    // The hardware decoder probe at creation: the first available one is
    // enabled and selected.
    void ProbeHardwareDecoders();
    // "Available" or "N/A" after the last decoder change.
    bool decoderAvailable() const { return decoderAvailable_; }

  private:
    TPreferencesState& state_;
    IDecoderPlugin& plugin_;
    bool decoderAvailable_ = true;
};
