/*
 * Registers both decoder elements, trying audio even when video fails, and reports success only if
 * both succeeded.
 */
#include "codec/decoders.h"

#include "codec/audio_decoder.h"
#include "codec/libav.h"
#include "codec/video_decoder.h"

namespace nerla {

bool registerDecoders() {
    const bool video = registerVideoDecoder();
    const bool audio = registerAudioDecoder();
    return video && audio;
}

void loadDecodersAhead() {
    loadLibavAhead();
}

}  // namespace nerla
