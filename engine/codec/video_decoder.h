// "nerlavideodec": H.264, H.265 and MPEG-1/2/4 video decoded with libavcodec
// (loaded at the first stream), ranked above the registry's other software
// decoders so that decodebin3 picks it.
#pragma once

namespace nerla {

inline constexpr const char* kVideoDecoderFactory = "nerlavideodec";

bool registerVideoDecoder();

}  // namespace nerla
