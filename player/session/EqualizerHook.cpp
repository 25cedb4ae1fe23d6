/*
 * Implements the equaliser and amplifier settings and the DSP hook that applies them. The setters
 * and the hook share one mutex. EnableEq copies the channel's sound format into info_, and each
 * Hook call uses that copy to process the buffer in place, equaliser first, then amplifier.
 */
#include "EqualizerHook.h"

TEqualizerHook::TEqualizerHook() {
    equalizer_.SetEnabled(true);
    amplify_.SetEnabled(true);
}

void TEqualizerHook::SetBands(const std::array<int, kBands>& positions) {
    std::lock_guard lock(mutex_);
    for (int i = 0; i < kBands; ++i) {
        // Example: position -100 gives (100 × 12) / 20 = 60 and position 100 gives -60, so every
        // amp fits int8_t.
        const auto amp = static_cast<int8_t>(BandAmp(positions[i]));
        // Channel 0's filter serves every channel (not separate).
        for (int bin = kBounds[i]; bin < kBounds[i + 1]; ++bin) {
            equalizer_.SetBand(0, static_cast<uint16_t>(bin), amp);
        }
    }
}

int TEqualizerHook::Band(int bin) const {
    std::lock_guard lock(mutex_);
    return equalizer_.GetBand(0, static_cast<uint16_t>(bin));
}

void TEqualizerHook::SetPreamp(int position) {
    std::lock_guard lock(mutex_);
    // Position 2000 gives 10000, 500 gives 25000 and 3000 gives 0, so higher positions lower the
    // volume.
    amplify_.SetVolume(0, (3000 - position) * 10);
}

int TEqualizerHook::Volume() const {
    std::lock_guard lock(mutex_);
    return amplify_.GetVolume(0);
}

void TEqualizerHook::EnableEq(NerlaHandle channel, bool enable) {
    // Read before the lock: the streaming thread never waits on an engine call.
    NerlaChannelInfo info{};
    Nerla_ChannelGetInfo(channel, &info);
    {
        std::lock_guard lock(mutex_);
        equalizer_.Flush();
        info_ = info;
    }
    // Removing first keeps at most one hook on the channel; with enable false dsp_ goes back to 0,
    // which EqEnabled reads.
    Nerla_ChannelRemoveDSP(channel, dsp_);
    dsp_ = enable ? Nerla_ChannelSetDSP(channel, &TEqualizerHook::Hook, this) : 0;
}

void NERLA_CALL TEqualizerHook::Hook(uint32_t, NerlaHandle, void* buffer, uint32_t length,
                                     void* user) {
    auto* self = static_cast<TEqualizerHook*>(user);
    std::lock_guard lock(self->mutex_);
    // Only the low byte of each format field is passed on to the processors.
    const int bits = self->info_.audioBitsPerSample & 0xFF;
    const int channels = self->info_.audioChannels & 0xFF;
    const bool isFloat = self->info_.audioFloat != 0;
    const int size = static_cast<int>(length);
    self->equalizer_.Process(buffer, size, bits, channels, isFloat);
    self->amplify_.Process(buffer, size, bits, channels, isFloat);
    self->processed_.fetch_add(1);
}
