// The mixer control's streams: attach order, opacity clamped, the quad
// following place and opacity, the automatic place following the picture's
// shape until the host places the stream.
#include <gtest/gtest.h>

#include <vector>

#include "video/mixer/multi_vmr9_mixer_control.h"

namespace {

using nerla::CMultiVMR9MixerControl;
using nerla::MixRect;
using nerla::MixStatus;

// Lists stream ids in the order Compose hands them out and ignores each quad; Compose works on a
// const mixer, so reading the order changes nothing.
std::vector<nerla::MixStreamId> composed(const CMultiVMR9MixerControl& mixer) {
    std::vector<nerla::MixStreamId> order;
    mixer.Compose([&](nerla::MixStreamId id, const auto&) { order.push_back(id); });
    return order;
}

TEST(MixerControl, StreamsDrawnInAttachOrder) {
    CMultiVMR9MixerControl mixer;
    int changes = 0;
    mixer.setChangeHandler([&] { ++changes; });
    for (nerla::MixStreamId id : {7u, 3u, 5u}) {
        EXPECT_EQ(mixer.AddStream(id), MixStatus::Ok);
    }
    EXPECT_EQ(mixer.AddStream(3), MixStatus::InvalidArg);
    EXPECT_EQ(composed(mixer), (std::vector<nerla::MixStreamId>{7, 3, 5}));
    EXPECT_EQ(mixer.RemoveStream(3), MixStatus::Ok);
    EXPECT_EQ(mixer.RemoveStream(3), MixStatus::NotFound);
    EXPECT_EQ(composed(mixer), (std::vector<nerla::MixStreamId>{7, 5}));
    // Four is the three accepted adds plus the one accepted removal: the duplicate add of 3 and
    // its second removal fire no change.
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(mixer.backgroundColor(), 0xFF000000u);
}

TEST(MixerControl, OpacityClampedAndCarriedByTheVertices) {
    CMultiVMR9MixerControl mixer;
    ASSERT_EQ(mixer.AddStream(1), MixStatus::Ok);
    // A newly added stream starts fully opaque.
    EXPECT_FLOAT_EQ(*mixer.GetAlpha(1), 1.0f);
    struct Case {
        float set, stored;
        uint32_t diffuse;
    };
    // Opacity is clamped to 0..1 and carried in the top byte of each vertex's diffuse, with the
    // low three bytes staying 0xFFFFFF: 0.5 gives 0x7F, and 1.5 stores 1 and gives 0xFF.
    for (const Case& c : {Case{1.5f, 1.0f, 0xFFFFFFFFu}, Case{-0.1f, 0.0f, 0x00FFFFFFu},
                          Case{0.5f, 0.5f, 0x7FFFFFFFu}}) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(mixer.SetAlpha(1, c.set), MixStatus::Ok);
        EXPECT_FLOAT_EQ(*mixer.GetAlpha(1), c.stored);
        mixer.Compose([&](nerla::MixStreamId, const auto& quad) {
            for (const auto& vertex : quad) {
                EXPECT_EQ(vertex.diffuse, c.diffuse);
            }
        });
    }
    // An unknown id answers NotFound when set and an empty optional when read.
    EXPECT_EQ(mixer.SetAlpha(2, 0.5f), MixStatus::NotFound);
    EXPECT_FALSE(mixer.GetAlpha(2));
}

TEST(MixerControl, AutomaticPlaceFollowsTheShapeUntilPlaced) {
    CMultiVMR9MixerControl mixer;
    ASSERT_EQ(mixer.AddStream(1), MixStatus::Ok);
    // Shape not known yet: the window's own, the whole window.
    ASSERT_EQ(mixer.SetIdealOutputRect(1, 640, 480), MixStatus::Ok);
    EXPECT_EQ(*mixer.GetOutputRect(1), (MixRect{0.0f, 0.0f, 1.0f, 1.0f}));
    // 16:9 in 4:3.
    ASSERT_EQ(mixer.SetStreamAspect(1, 16.0 / 9.0, 640, 480), MixStatus::Ok);
    EXPECT_EQ(*mixer.GetOutputRect(1), (MixRect{0.0f, 0.125f, 1.0f, 0.875f}));
    EXPECT_EQ(*mixer.GetIdealOutputRect(1, 640, 480), (MixRect{0.0f, 0.125f, 1.0f, 0.875f}));
    // Clip-space y is 1 - 2 * top: 0.125 gives 0.75 and 0.875 gives -0.75.
    mixer.Compose([](nerla::MixStreamId, const auto& quad) {
        EXPECT_FLOAT_EQ(quad[0].y, 0.75f);
        EXPECT_FLOAT_EQ(quad[1].y, -0.75f);
    });
    // Placed by the host: a new shape leaves it where it is.
    const MixRect placed{0.1f, 0.2f, 0.3f, 0.4f};
    // SetOutputRect marks the stream as placed: the 4:3 shape set after it changes only the ideal
    // rectangle, now the whole window, not the output rectangle.
    ASSERT_EQ(mixer.SetOutputRect(1, placed), MixStatus::Ok);
    ASSERT_EQ(mixer.SetStreamAspect(1, 4.0 / 3.0, 640, 480), MixStatus::Ok);
    EXPECT_EQ(*mixer.GetOutputRect(1), placed);
    EXPECT_EQ(*mixer.GetIdealOutputRect(1, 640, 480), (MixRect{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_FALSE(mixer.GetIdealOutputRect(1, 0, 480));
    // A new window size refits only the streams never placed.
    ASSERT_EQ(mixer.AddStream(2), MixStatus::Ok);
    ASSERT_EQ(mixer.SetStreamAspect(2, 16.0 / 9.0, 640, 480), MixStatus::Ok);
    // At 1280x480 a 16:9 picture of full height is 853.3 px wide, 2/3 of the window, centred from
    // 1/6 to 5/6; stream 1 was placed and keeps its rectangle.
    mixer.FitUnplaced(1280, 480);
    const MixRect refit = *mixer.GetOutputRect(2);
    EXPECT_NEAR(refit.left, 1.0 / 6.0, 1e-6);
    EXPECT_NEAR(refit.right, 5.0 / 6.0, 1e-6);
    EXPECT_FLOAT_EQ(refit.top, 0.0f);
    EXPECT_FLOAT_EQ(refit.bottom, 1.0f);
    EXPECT_EQ(*mixer.GetOutputRect(1), placed);
    EXPECT_EQ(mixer.SetStreamAspect(9, 1.0, 640, 480), MixStatus::NotFound);
    EXPECT_EQ(mixer.SetOutputRect(9, placed), MixStatus::NotFound);
}

}  // namespace
