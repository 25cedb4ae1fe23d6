// The GL devices presenters hand on: a device let go of is the next user's
// and draws for it; a retired one is ended; only a few are kept.
#include <gtest/gtest.h>

#include <vector>

#include "video/gl/current_context.h"
#include "video/gl/gl_device_pool.h"
#include "video/gl/offscreen_target.h"

namespace {

using nerla::GlDevice;
using nerla::GlDevicePool;

// Everything kept taken out, so that the counts below start from nothing.
std::vector<std::shared_ptr<GlDevice>> drain() {
    std::vector<std::shared_ptr<GlDevice>> taken;
    while (GlDevicePool::idleCount() > 0) {
        taken.push_back(GlDevicePool::headless());
    }
    return taken;
}

// Clears a small target green on `device` and reads a pixel back.
bool drawsGreen(const GlDevice& device) {
    nerla::ScopedCurrent current(device.drawing());
    if (!current.ok()) {
        return false;
    }
    auto target = nerla::OffscreenTarget::create(4, 4);
    if (!target) {
        return false;
    }
    target->bind();
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint8_t> pixels = target->readPixels();
    return pixels.size() >= 4 && pixels[0] == 0 && pixels[1] == 255 && pixels[2] == 0;
}

TEST(GlDevicePool, DeviceLetGoOfIsTheNextUsersAndDraws) {
    auto kept = drain();
    std::shared_ptr<GlDevice> first = GlDevicePool::headless();
    ASSERT_TRUE(first) << "no EGL device (Mesa llvmpipe expected)";
    ASSERT_TRUE(drawsGreen(*first));
    const GlDevice* device = first.get();
    first.reset();
    EXPECT_EQ(GlDevicePool::idleCount(), 1u);

    std::shared_ptr<GlDevice> second = GlDevicePool::headless();
    EXPECT_EQ(second.get(), device);
    EXPECT_EQ(GlDevicePool::idleCount(), 0u);
    EXPECT_TRUE(drawsGreen(*second));
    // While it is in use another user gets a device of its own.
    std::shared_ptr<GlDevice> third = GlDevicePool::headless();
    ASSERT_TRUE(third);
    EXPECT_NE(third.get(), second.get());
    EXPECT_TRUE(drawsGreen(*third));
}

TEST(GlDevicePool, RetiredDevicesAreEndedAndOnlyAFewKept) {
    auto kept = drain();
    std::shared_ptr<GlDevice> retired = GlDevicePool::headless();
    ASSERT_TRUE(retired);
    retired->retire();
    retired.reset();
    EXPECT_EQ(GlDevicePool::idleCount(), 0u);

    std::vector<std::shared_ptr<GlDevice>> many;
    for (size_t i = 0; i < GlDevicePool::kKept + 2; ++i) {
        many.push_back(GlDevicePool::headless());
        ASSERT_TRUE(many.back());
    }
    many.clear();
    EXPECT_EQ(GlDevicePool::idleCount(), GlDevicePool::kKept);
}

}  // namespace
