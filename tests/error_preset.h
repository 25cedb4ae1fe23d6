// Sets the process's last-error code to a known value before a call under
// test, so that the check after the call proves that call and not an
// earlier one.
#pragma once

#include "nerla.h"

namespace error_preset {

// NERLA_ERROR_HANDLE, through a call on a handle no channel has.
inline int32_t presetError() {
    Nerla_ChannelGetState(0);
    return Nerla_ErrorGetCode();
}

// NERLA_ERROR_ILLPARAM, through an attribute number no channel has.
inline int32_t presetError(NerlaHandle live) {
    Nerla_ChannelGetAttribute(live, 6);
    return Nerla_ErrorGetCode();
}

}  // namespace error_preset
