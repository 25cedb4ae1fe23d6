// Camera controls over V4L2 controls: a stand-in node with the controls of
// a typical webcam, and a real node where the machine has one.
#include <gtest/gtest.h>
#include <linux/v4l2-controls.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "frame/v4l2_controls.h"
#include "graph/camera_control.h"

namespace {

using nerla::CameraControl;
using nerla::V4l2Controls;

constexpr int32_t kPan = 0, kRoll = 2, kZoom = 3, kExposure = 4, kIris = 5, kFocus = 6;

// A node answering from a table; it keeps what was set, in order.
class StandInNode : public V4l2Controls {
  public:
    struct Control {
        Range range;
        int32_t value;
    };
    explicit StandInNode(std::map<uint32_t, Control> controls) : controls_(std::move(controls)) {}

    std::optional<Range> query(uint32_t id) override {
        const auto found = controls_.find(id);
        return found != controls_.end() ? std::optional(found->second.range) : std::nullopt;
    }
    std::optional<int32_t> get(uint32_t id) override {
        const auto found = controls_.find(id);
        return found != controls_.end() ? std::optional(found->second.value) : std::nullopt;
    }
    bool set(uint32_t id, int32_t value) override {
        const auto found = controls_.find(id);
        if (found == controls_.end() || value < found->second.range.minimum ||
            value > found->second.range.maximum) {
            return false;
        }
        found->second.value = value;
        sets->emplace_back(id, value);
        return true;
    }

    std::shared_ptr<std::vector<std::pair<uint32_t, int32_t>>> sets =
        std::make_shared<std::vector<std::pair<uint32_t, int32_t>>>();

  private:
    std::map<uint32_t, Control> controls_;
};

// Focus at 5 with automatic focus off, exposure automatic (aperture
// priority, as webcams offer it), zoom 100, pan -36000; no tilt, roll or iris.
std::unique_ptr<StandInNode> webcam() {
    return std::make_unique<StandInNode>(std::map<uint32_t, StandInNode::Control>{
        {V4L2_CID_FOCUS_ABSOLUTE, {{0, 250, 5, 0}, 5}},
        {V4L2_CID_FOCUS_AUTO, {{0, 1, 1, 1}, 0}},
        {V4L2_CID_EXPOSURE_ABSOLUTE, {{3, 2047, 1, 250}, 156}},
        {V4L2_CID_EXPOSURE_AUTO, {{1, 3, 1, 3}, V4L2_EXPOSURE_APERTURE_PRIORITY}},
        {V4L2_CID_ZOOM_ABSOLUTE, {{100, 500, 1, 100}, 100}},
        {V4L2_CID_PAN_ABSOLUTE, {{-36000, 36000, 3600, 0}, -36000}},
    });
}

TEST(CameraControl, PropertiesAsFlagsAndValue) {
    CameraControl camera(webcam());
    struct Case {
        int32_t property;
        std::optional<int32_t> word;
    };
    for (Case c : {Case{kFocus, 2 * 256 + 5},  // manual focus at 5: 517
                   Case{kExposure, 1 * 256 + 156}, Case{kZoom, 2 * 256 + 100},
                   // (flags << 8) | value: a negative value keeps its sign bits.
                   Case{kPan, static_cast<int32_t>((2u << 8) | static_cast<uint32_t>(-36000))},
                   Case{kRoll, std::nullopt}, Case{kIris, std::nullopt}, Case{7, std::nullopt},
                   Case{-1, std::nullopt}}) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(camera.GetProp(c.property), c.word);
    }
    EXPECT_EQ(camera.GetProp(kFocus), 517);
}

TEST(CameraControl, RangesWithTheFlagsTheyCanTake) {
    CameraControl camera(webcam());
    const std::optional<CameraControl::Range> focus = camera.GetRange(kFocus);
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->minimum, 0);
    EXPECT_EQ(focus->maximum, 250);
    EXPECT_EQ(focus->step, 5);
    EXPECT_EQ(focus->defaultValue, 0);
    EXPECT_EQ(focus->flags, CameraControl::kFlagAuto | CameraControl::kFlagManual);
    ASSERT_TRUE(camera.GetRange(kZoom));
    EXPECT_EQ(camera.GetRange(kZoom)->flags, CameraControl::kFlagManual);
    EXPECT_FALSE(camera.GetRange(kIris));
    EXPECT_FALSE(camera.GetRange(kRoll));
}

TEST(CameraControl, SettingSwitchesTheAutomaticControl) {
    auto node = webcam();
    const auto sets = node->sets;
    CameraControl camera(std::move(node));
    using Sets = std::vector<std::pair<uint32_t, int32_t>>;
    struct Case {
        int32_t property, value, flags;
        bool done;
        Sets written;
    };
    const Case cases[] = {
        // Manual: the automatic control goes off first.
        {kExposure,
         300,
         CameraControl::kFlagManual,
         true,
         {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_MANUAL}, {V4L2_CID_EXPOSURE_ABSOLUTE, 300}}},
        // Automatic: webcams offer aperture priority rather than full automatic.
        {kExposure,
         0,
         CameraControl::kFlagAuto,
         true,
         {{V4L2_CID_EXPOSURE_AUTO, V4L2_EXPOSURE_APERTURE_PRIORITY}}},
        {kFocus, 40, CameraControl::kFlagAuto, true, {{V4L2_CID_FOCUS_AUTO, 1}}},
        {kFocus,
         40,
         CameraControl::kFlagManual,
         true,
         {{V4L2_CID_FOCUS_AUTO, 0}, {V4L2_CID_FOCUS_ABSOLUTE, 40}}},
        {kZoom, 250, CameraControl::kFlagManual, true, {{V4L2_CID_ZOOM_ABSOLUTE, 250}}},
        // Zoom cannot be automatic; a value out of range is refused.
        {kZoom, 250, CameraControl::kFlagAuto, false, {}},
        {kZoom, 900, CameraControl::kFlagManual, false, {}},
        {kIris, 1, CameraControl::kFlagManual, false, {}},
        {kRoll, 1, CameraControl::kFlagManual, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.property << " " << c.value << " " << c.flags);
        sets->clear();
        EXPECT_EQ(camera.SetProp(c.property, c.value, c.flags), c.done);
        EXPECT_EQ(*sets, c.written);
    }
    EXPECT_EQ(camera.GetProp(kFocus), 2 * 256 + 40);
    EXPECT_EQ(camera.GetProp(kZoom), 2 * 256 + 250);
}

TEST(CameraControl, WithoutANodeNothingAnswers) {
    CameraControl camera(nullptr);
    EXPECT_FALSE(camera.GetProp(kFocus));
    EXPECT_FALSE(camera.GetRange(kFocus));
    EXPECT_FALSE(camera.SetProp(kFocus, 1, CameraControl::kFlagManual));
    EXPECT_EQ(V4l2Controls::open("/nonexistent/video0"), nullptr);
}

// Reads every property of the machine's first camera; skipped without one.
TEST(CameraControl, ARealNodeWhereThereIsOne) {
    if (!std::filesystem::exists("/dev/video0")) {
        GTEST_SKIP() << "no /dev/video0 on this machine";
    }
    std::unique_ptr<V4l2Controls> node = V4l2Controls::open("/dev/video0");
    if (!node) {
        GTEST_SKIP() << "/dev/video0 cannot be opened";
    }
    CameraControl camera(std::move(node));
    for (int32_t property = kPan; property <= kFocus; ++property) {
        SCOPED_TRACE(property);
        const std::optional<CameraControl::Range> range = camera.GetRange(property);
        const std::optional<int32_t> word = camera.GetProp(property);
        // A property the node has can be read, one it lacks cannot.
        EXPECT_EQ(range.has_value(), word.has_value());
    }
}

}  // namespace
