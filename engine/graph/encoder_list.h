// The registry's encoder factories of one kind, highest rank first, then by
// factory name.
#pragma once

#include <string>
#include <vector>

#include "nerla.h"

namespace nerla {

enum class EncoderKind { Audio, Video };

struct EncoderEntry {
    std::string name;  // the factory's long name
    std::string factoryName;
    NerlaGUID clsid;  // the factory name's GUID
};

std::vector<EncoderEntry> listEncoders(EncoderKind kind);

}  // namespace nerla
