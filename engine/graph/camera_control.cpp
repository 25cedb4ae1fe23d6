/*
 * Maps numbered camera properties to V4L2 control ids through `mappingOf`, and reads and writes
 * them through the owned `V4l2Controls`. When `controls_` is null, every method fails. A
 * property's automatic switch, where it has one and the device offers it, decides the flags.
 * `GetRange` reports whether automatic is possible, `GetProp` whether it is on, and `SetProp`
 * turns it on, or off before writing the value.
 */
#include "graph/camera_control.h"

#include <linux/v4l2-controls.h>

namespace nerla {
namespace {

struct Mapping {
    uint32_t value;      // the control holding the value
    uint32_t automatic;  // its automatic switch, 0 for none
};

// V4L2 has no roll control.
std::optional<Mapping> mappingOf(int32_t property) {
    switch (property) {
        case 0:
            return Mapping{V4L2_CID_PAN_ABSOLUTE, 0};
        case 1:
            return Mapping{V4L2_CID_TILT_ABSOLUTE, 0};
        case 3:
            return Mapping{V4L2_CID_ZOOM_ABSOLUTE, 0};
        case 4:
            return Mapping{V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_EXPOSURE_AUTO};
        case 5:
            return Mapping{V4L2_CID_IRIS_ABSOLUTE, 0};
        case 6:
            return Mapping{V4L2_CID_FOCUS_ABSOLUTE, V4L2_CID_FOCUS_AUTO};
        default:
            return std::nullopt;
    }
}

// The switch's value for manual and for automatic: exposure is a menu in
// which every entry but "manual" is automatic.
int32_t manualValue(uint32_t automatic) {
    // Focus-auto is a boolean in which 0 means manual. The exposure switch is a menu whose manual
    // entry is V4L2_EXPOSURE_MANUAL.
    return automatic == V4L2_CID_EXPOSURE_AUTO ? V4L2_EXPOSURE_MANUAL : 0;
}

}  // namespace

CameraControl::CameraControl(std::unique_ptr<V4l2Controls> controls)
    : controls_(std::move(controls)) {}

std::optional<CameraControl::Range> CameraControl::GetRange(int32_t property) {
    const std::optional<Mapping> mapping = mappingOf(property);
    if (!mapping || !controls_) {
        return std::nullopt;
    }
    const std::optional<V4l2Controls::Range> range = controls_->query(mapping->value);
    if (!range) {
        return std::nullopt;
    }
    // Manual is always offered once the value control exists; automatic is added only if the
    // switch can be queried and is not disabled.
    int32_t flags = kFlagManual;
    if (mapping->automatic && controls_->query(mapping->automatic)) {
        flags |= kFlagAuto;
    }
    return Range{range->minimum, range->maximum, range->step, range->defaultValue, flags};
}

std::optional<int32_t> CameraControl::GetProp(int32_t property) {
    const std::optional<Mapping> mapping = mappingOf(property);
    if (!mapping || !controls_) {
        return std::nullopt;
    }
    const std::optional<int32_t> value = controls_->get(mapping->value);
    if (!value) {
        return std::nullopt;
    }
    // When the switch is on, the flags become automatic alone. A switch that cannot be read leaves
    // them manual.
    int32_t flags = kFlagManual;
    if (mapping->automatic) {
        const std::optional<int32_t> automatic = controls_->get(mapping->automatic);
        if (automatic && *automatic != manualValue(mapping->automatic)) {
            flags = kFlagAuto;
        }
    }
    // The flags sit above the low 8 bits. For example, manual (2) with value 40 gives 2·256+40 =
    // 552.
    return static_cast<int32_t>((static_cast<uint32_t>(flags) << 8) |
                                static_cast<uint32_t>(*value));
}

bool CameraControl::SetProp(int32_t property, int32_t value, int32_t flags) {
    const std::optional<Mapping> mapping = mappingOf(property);
    // The value control must exist even when the call only turns automatic on.
    if (!mapping || !controls_ || !controls_->query(mapping->value)) {
        return false;
    }
    if (mapping->automatic && controls_->query(mapping->automatic)) {
        if (flags & kFlagAuto) {
            const std::optional<V4l2Controls::Range> range = controls_->query(mapping->automatic);
            // Exposure: "automatic" where offered, else aperture priority.
            int32_t on = 1;
            if (mapping->automatic == V4L2_CID_EXPOSURE_AUTO) {
                // In V4L2's exposure menu, V4L2_EXPOSURE_AUTO comes before aperture priority. If
                // the menu's minimum is above it, full automatic is not offered. For example, a
                // menu starting at manual falls back to aperture priority.
                on = range->minimum <= V4L2_EXPOSURE_AUTO ? V4L2_EXPOSURE_AUTO
                                                          : V4L2_EXPOSURE_APERTURE_PRIORITY;
            }
            // Turning automatic on returns here, so `value` is not written.
            return controls_->set(mapping->automatic, on);
        }
        // The switch is set to manual before the value is written. If that fails, the value is
        // left untouched.
        if (!controls_->set(mapping->automatic, manualValue(mapping->automatic))) {
            return false;
        }
    } else if ((flags & kFlagAuto) && !(flags & kFlagManual)) {
        return false;  // it cannot be automatic
    }
    return controls_->set(mapping->value, value);
}

}  // namespace nerla
