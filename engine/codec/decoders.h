// The engine's own decoders, registered once for the process (before any
// graph picks its decoders, and before hosts rank others around them).
#pragma once

namespace nerla {

bool registerDecoders();

// Loads what they decode with on a thread of its own (the first stream then
// finds it loaded).
void loadDecodersAhead();

}  // namespace nerla
