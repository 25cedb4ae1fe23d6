#include "codec/decoders.h"

#include "codec/libav.h"
#include "codec/video_decoder.h"

namespace nerla {

bool registerDecoders() {
    return registerVideoDecoder();
}

void loadDecodersAhead() {
    loadLibavAhead();
}

}  // namespace nerla
