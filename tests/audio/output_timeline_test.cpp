// Output time stamps of the audio processor: contiguous by the frames that
// come out, a jump when the input runs a frame ahead, a new start at a
// discontinuity or a reset, and a rate change taken from where the output
// stands.
#include <gtest/gtest.h>

#include <vector>

#include "audio/output_timeline.h"

namespace {

using nerla::OutputTimeline;

constexpr uint32_t kRate = 48000;
constexpr GstClockTime kMs = GST_MSECOND;

TEST(OutputTimeline, ShorterBuffersFollowEachOtherUntilTheyFallAFrameBehind) {
    OutputTimeline timeline;
    timeline.setRate(kRate);
    // 20 ms in, 10 ms out each time: the output lags 10 ms more per buffer.
    GstClockTime in = 1000 * kMs;
    std::vector<GstClockTime> starts;
    std::vector<bool> jumps;
    for (int i = 0; i < 7; ++i) {
        const OutputTimeline::Start start = timeline.begin(in, false);
        starts.push_back(start.pts);
        jumps.push_back(start.jumped);
        EXPECT_EQ(timeline.end(kRate / 100), 10 * kMs);
        in += 20 * kMs;
    }
    // Lags of 0, 10, 20, 30, 40 ms; at 50 ms it starts at the input again.
    const std::vector<GstClockTime> expected{1000 * kMs, 1010 * kMs, 1020 * kMs, 1030 * kMs,
                                             1040 * kMs, 1100 * kMs, 1110 * kMs};
    EXPECT_EQ(starts, expected);
    EXPECT_EQ(jumps, (std::vector<bool>{false, false, false, false, false, true, false}));
}

// Input stamps that run slower than their samples: the output runs ahead
// up to a quarter of a second, then starts at the input again.
TEST(OutputTimeline, AnOutputAheadOfItsInputComesBack) {
    OutputTimeline timeline;
    timeline.setRate(kRate);
    GstClockTime in = 0;
    int jumps = 0;
    for (int i = 0; i < 40; ++i) {
        const OutputTimeline::Start start = timeline.begin(in, false);
        EXPECT_LE(start.pts, in + OutputTimeline::kLeadLimit);
        jumps += start.jumped ? 1 : 0;
        timeline.end(kRate / 10);  // 100 ms out for every 90 ms in
        in += 90 * kMs;
    }
    EXPECT_EQ(jumps, 1);
}

TEST(OutputTimeline, DiscontinuityResetAndRate) {
    OutputTimeline timeline;
    EXPECT_EQ(timeline.begin(5 * kMs, false).pts, 5 * kMs);  // no rate yet: as it came
    timeline.setRate(kRate);
    EXPECT_FALSE(timeline.started());
    EXPECT_EQ(timeline.begin(GST_CLOCK_TIME_NONE, false).pts, GST_CLOCK_TIME_NONE);
    EXPECT_EQ(timeline.begin(100 * kMs, false).pts, 100 * kMs);
    EXPECT_EQ(timeline.end(kRate / 10), 100 * kMs);
    // An unstamped buffer goes on from there.
    EXPECT_EQ(timeline.begin(GST_CLOCK_TIME_NONE, false).pts, 200 * kMs);
    EXPECT_EQ(timeline.end(kRate / 10), 100 * kMs);
    // A discontinuity starts from its own stamp, also behind the output.
    const OutputTimeline::Start back = timeline.begin(50 * kMs, true);
    EXPECT_EQ(back.pts, 50 * kMs);
    EXPECT_TRUE(back.jumped);
    timeline.end(kRate / 10);
    // A new rate goes on from 150 ms.
    timeline.setRate(kRate / 2);
    EXPECT_EQ(timeline.begin(150 * kMs, false).pts, 150 * kMs);
    EXPECT_EQ(timeline.end(kRate / 20), 100 * kMs);
    timeline.reset();
    EXPECT_FALSE(timeline.started());
    EXPECT_FALSE(timeline.begin(7 * kMs, false).jumped);
}

}  // namespace
