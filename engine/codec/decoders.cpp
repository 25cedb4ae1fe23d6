#include "codec/decoders.h"

#include "codec/video_decoder.h"

namespace nerla {

bool registerDecoders() {
    return registerVideoDecoder();
}

}  // namespace nerla
