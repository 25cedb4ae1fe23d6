// The controls of a V4L2 device node (VIDIOC_QUERYCTRL, VIDIOC_G_CTRL,
// VIDIOC_S_CTRL). Control ids are V4L2's (V4L2_CID_*).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace nerla {

class V4l2Controls {
  public:
    struct Range {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t step = 0;
        int32_t defaultValue = 0;
    };

    virtual ~V4l2Controls() = default;
    // Null when the device has no such control or it is disabled.
    virtual std::optional<Range> query(uint32_t id) = 0;
    virtual std::optional<int32_t> get(uint32_t id) = 0;
    virtual bool set(uint32_t id, int32_t value) = 0;

    // The node at `path` ("/dev/video0"); null when it cannot be opened.
    static std::unique_ptr<V4l2Controls> open(const std::string& path);
};

}  // namespace nerla
