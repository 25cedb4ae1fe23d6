// Outcomes of the mixer objects' operations.
#pragma once

#include <cstdint>

namespace nerla {

enum class MixStatus {
    Ok,
    NotFound,    // the stream id names no attached stream
    WrongState,  // not initialised, or initialised already
    InvalidArg,  // a window that is not one, an empty rectangle
    NoDevice,    // the render engine has no GL device
};

using MixStreamId = uint64_t;

}  // namespace nerla
