// The mixer's render pacing: a pass at most every 33 ms, and the figures of
// the passes that ran.
#include <gtest/gtest.h>

#include <chrono>

#include "video/mixer/render_pacing.h"

namespace {

using nerla::RenderPacing;
using namespace std::chrono_literals;

TEST(RenderPacing, ASecondPassWithin33msDoesNothing) {
    RenderPacing pacing;
    const auto start = RenderPacing::Clock::time_point{} + 10s;
    EXPECT_TRUE(pacing.due(start));
    EXPECT_FALSE(pacing.nextDue());
    pacing.rendered(start);
    ASSERT_TRUE(pacing.nextDue());
    EXPECT_EQ(*pacing.nextDue(), start + 33ms);
    for (const auto later : {0ms, 1ms, 20ms, 32ms}) {
        SCOPED_TRACE(later.count());
        EXPECT_FALSE(pacing.due(start + later));
    }
    EXPECT_FALSE(pacing.due(start + 33ms - 1us));
    EXPECT_TRUE(pacing.due(start + 33ms));
    EXPECT_TRUE(pacing.due(start + 1s));
    // The interval counts from the last pass that ran, not from a refused one.
    pacing.rendered(start + 40ms);
    EXPECT_FALSE(pacing.due(start + 70ms));
    EXPECT_TRUE(pacing.due(start + 73ms));
}

TEST(RenderPacing, FiguresOfThePasses) {
    RenderPacing pacing;
    EXPECT_EQ(pacing.frameRate(), 0);
    const auto start = RenderPacing::Clock::time_point{} + 1s;
    pacing.rendered(start);
    EXPECT_EQ(pacing.frames(), 1u);
    EXPECT_EQ(pacing.frameRate(), 0);  // one pass: no interval yet
    pacing.rendered(start + 40ms);
    pacing.rendered(start + 80ms);
    pacing.rendered(start + 140ms);
    EXPECT_EQ(pacing.frames(), 4u);
    EXPECT_DOUBLE_EQ(pacing.lastInterval(), 60.0);
    EXPECT_NEAR(pacing.averageInterval(), 140.0 / 3.0, 1e-9);
    // x100: 100000 / 46.67 ms.
    EXPECT_EQ(pacing.frameRate(), 2142);
}

}  // namespace
