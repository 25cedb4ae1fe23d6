// CMultiVMR9UILayer: the mixer's user-interface layer, drawn after the
// streams in every render pass. It draws nothing and takes no input; every
// operation answers 0.
#pragma once

#include <cstdint>

namespace nerla {

class CMultiVMR9UILayer {
  public:
    int32_t Render() { return 0; }
    int32_t ProcessMessage(uint32_t /*message*/, uintptr_t /*wParam*/, intptr_t /*lParam*/) {
        return 0;
    }
    int32_t SetRenderEngineOwner() { return 0; }
};

}  // namespace nerla
