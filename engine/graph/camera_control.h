// A capture channel's camera controls by their property numbers (pan 0,
// tilt 1, roll 2, zoom 3, exposure 4, iris 5, focus 6), over the V4L2
// controls of the camera's node. Values are the node's own; the flags are
// 1 (automatic) and 2 (manual).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "frame/v4l2_controls.h"

namespace nerla {

class CameraControl {
  public:
    static constexpr int32_t kFlagAuto = 1;
    static constexpr int32_t kFlagManual = 2;

    struct Range {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t step = 0;
        int32_t defaultValue = 0;
        int32_t flags = 0;  // the flags the property can take
    };

    explicit CameraControl(std::unique_ptr<V4l2Controls> controls);

    std::optional<Range> GetRange(int32_t property);
    // flags · 256 + value, as Nerla_CameraControlGetProp answers.
    std::optional<int32_t> GetProp(int32_t property);
    // Automatic when `flags` has kFlagAuto and the property can be;
    // otherwise manual at `value`.
    bool SetProp(int32_t property, int32_t value, int32_t flags);

  private:
    std::unique_ptr<V4l2Controls> controls_;
};

}  // namespace nerla
