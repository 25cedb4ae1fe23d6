// The engine's own decoders, registered once for the process (before any
// graph picks its decoders, and before hosts rank others around them).
#pragma once

namespace nerla {

bool registerDecoders();

}  // namespace nerla
