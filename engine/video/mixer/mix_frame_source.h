// What the render engine asks its owner for in a render pass: the streams'
// new frames uploaded, and each stream's current frame.
#pragma once

#include "video/frame_planes.h"
#include "video/mixer/mix_status.h"

namespace nerla {

class MixFrameSource {
  public:
    // Render thread, drawing context current: uploads the frames that came
    // since the last pass, each once.
    virtual void uploadPending() = 0;
    // Render thread: the stream's current frame; null when it has none.
    virtual const FramePlanes* currentFrame(MixStreamId id) const = 0;

  protected:
    ~MixFrameSource() = default;
};

}  // namespace nerla
