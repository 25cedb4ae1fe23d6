/*
 * Each handler first stores the new choice in the shared state, then passes it to the decoder
 * plug-in or the engine. The video decoder handler and the probe also test whether a hardware
 * decoder is available before enabling it.
 */
#include "PreferencesState.h"

#include "nerla.h"
#include "velmarc.h"

namespace {

// Called once per renderer with the QStringList as user data; the name is read as UTF-16 because
// that encoding is requested below, and the GUID is not used.
void NERLA_CALL addRenderer(const void* name, NerlaGUID, void* user) {
    auto* list = static_cast<QStringList*>(user);
    *list << QString::fromUtf16(static_cast<const char16_t*>(name));
}

}  // namespace

QStringList corvane::audioRendererNames() {
    QStringList names;
    Nerla_GetAudioRenderers(&addRenderer, &names, NERLA_ENCODING_UTF16);
    return names;
}

void TPreferenceHandlers::EnableMixingChange(bool on) {
    state_.EnableMixing = on;
    plugin_.AudioDecSetConfig(VELMARC_AUDIO_MIXING, on ? 1 : 0);
}

void TPreferenceHandlers::AudioMatrixChange(int index) {
    state_.AudioMatrix = index;
    plugin_.AudioDecSetConfig(VELMARC_AUDIO_MATRIX, index);
}

void TPreferenceHandlers::AudioLayoutChange(int index) {
    state_.AudioLayout = index;
    plugin_.AudioDecSetConfig(VELMARC_AUDIO_LAYOUT, index);
}

void TPreferenceHandlers::AudioRendererChange(int index) {
    state_.AudioRenderer = index;
    // Entry 0 is the default device; entry n the engine's device n (counted from 1).
    Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER,
                    index <= 0 ? NERLA_AUDIO_RENDERER_DEFAULT : static_cast<intptr_t>(index));
}

void TPreferenceHandlers::VideoDecoderChange(int index) {
    state_.VideoDecoder = index;
    // A negative index is stored but sent nowhere, and decoderAvailable_ keeps its last value.
    if (index < 0) {
        return;
    }
    if (index == 0) {
        plugin_.EnableHardwareDecoder(VELMARC_DECODER_SOFTWARE);
        decoderAvailable_ = true;
        return;
    }
    // When the check fails, the state still holds the index, but no enable is sent and
    // decoderAvailable_ becomes false.
    decoderAvailable_ = plugin_.CheckHardwareDecoder(index);
    if (decoderAvailable_) {
        plugin_.EnableHardwareDecoder(index);
    }
}

void TPreferenceHandlers::ProbeHardwareDecoders() {
    // Decoder ids from CUDA to QuickSync are tried in order; the first that passes is enabled, and
    // when none passes the state is not changed.
    for (int n = VELMARC_DECODER_CUDA; n <= VELMARC_DECODER_QUICKSYNC; ++n) {
        if (plugin_.CheckHardwareDecoder(n)) {
            plugin_.EnableHardwareDecoder(n);
            state_.VideoDecoder = n;
            return;
        }
    }
}
