// The subtitle renderer's depth: one picture of a solid colour runs through
// the element with a subtitle file loaded, and the text's place is read off
// the picture's pixels in each eye view: moved apart by the disparity in
// side-by-side and top/bottom pictures, flat in a single view.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/gst_ptr.h"
#include "nerla_subtitle.h"
#include "tirrow/subtitle_renderer.h"

namespace {

using plugin::GstPtr;

// rgbx holds width * height * 4 bytes, row by row. It stays empty when render gave up before a
// frame arrived.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgbx;
};

// Mean column of the light pixels (the text) in the rectangle, relative to
// its left edge; nothing when it holds none.
std::optional<double> textColumn(const Picture& picture, int x0, int y0, int width, int height) {
    double sum = 0;
    long count = 0;
    for (int y = y0; y < y0 + height; ++y) {
        for (int x = x0; x < x0 + width; ++x) {
            const uint8_t* p = &picture.rgbx[(static_cast<size_t>(y) * picture.width + x) * 4];
            // A pixel counts as text when its R+G+B is above 450, a mean above 150. The solid
            // 0xff204060 background sums to 0x20+0x40+0x60 = 192 and stays out.
            if (p[0] + p[1] + p[2] > 3 * 150) {
                sum += x - x0;
                ++count;
            }
        }
    }
    // More than 20 light pixels are needed, so a few stray pixels give no column.
    return count > 20 ? std::optional<double>(sum / count) : std::nullopt;
}

class TirrowDepth : public testing::Test {
  protected:
    void SetUp() override {
        // Each test registers the renderer before building pipelines. The folder name carries the
        // process id so concurrent test processes keep apart.
        ASSERT_TRUE(tirrow::registerSubtitleRenderer());
        folder_ =
            std::filesystem::temp_directory_path() / ("tirrow-depth-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        // One cue from 0 to 60 s, so the single frame at time 0 shows "DEPTH".
        std::ofstream(folder_ / "depth.srt") << "1\n00:00:00,000 --> 00:01:00,000\nDEPTH\n\n";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // One picture of `width` x `height` through the renderer.
    Picture render(const char* mode, int disparity, int width, int height) {
        Picture picture;
        GstPtr<GstElement> pipeline(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(nullptr))));
        GstElement* source = gst_element_factory_make("videotestsrc", nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstElement* renderer = gst_element_factory_make(tirrow::kRendererFactory, nullptr);
        GstElement* sink = gst_element_factory_make("fakesink", nullptr);
        EXPECT_TRUE(source && filter && renderer && sink);
        // Missing elements give back an empty picture, which callers treat as a skipped case.
        if (!source || !filter || !renderer || !sink) {
            return picture;
        }
        gst_util_set_object_arg(G_OBJECT(source), "pattern", "solid-color");
        // num-buffers 1 makes the source send one frame and then EOS, which the bus wait below
        // depends on.
        g_object_set(source, "num-buffers", 1, "foreground-color", 0xff204060u, nullptr);
        // RGBx gives the 4 bytes per pixel that textColumn indexes.
        GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBx", "width",
                                            G_TYPE_INT, width, "height", G_TYPE_INT, height,
                                            "framerate", GST_TYPE_FRACTION, 10, 1, nullptr);
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        g_object_set(renderer, "multiview-mode", mode, "disparity", disparity, nullptr);
        const std::string path = (folder_ / "depth.srt").string();
        // Each byte becomes one UTF-16 unit, which reproduces the path while it is ASCII.
        const std::u16string wide(path.begin(), path.end());
        NerlaSubtitleLoaderInterface* loader = NERLA_SUBTITLE_LOADER_GET_IFACE(renderer);
        // The subtitle file is loaded through the element's loader interface; a negative result
        // fails here.
        EXPECT_GE(loader->LoadSubtitle(G_OBJECT(renderer), wide.c_str()), 0);
        gst_bin_add_many(GST_BIN(pipeline.get()), source, filter, renderer, sink, nullptr);
        EXPECT_TRUE(gst_element_link_many(source, filter, renderer, sink, nullptr));

        GstPtr<GstPad> out(gst_element_get_static_pad(sink, "sink"));
        // The probe on the fakesink input copies the rendered frame into the local picture.
        gst_pad_add_probe(
            out.get(), GST_PAD_PROBE_TYPE_BUFFER,
            [](GstPad*, GstPadProbeInfo* info, gpointer data) {
                auto* target = static_cast<Picture*>(data);
                GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
                GstMapInfo map;
                // Only the first buffer is copied; any later one is ignored.
                if (target->rgbx.empty() && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                    target->rgbx.assign(map.data, map.data + map.size);
                    gst_buffer_unmap(buffer, &map);
                }
                return GST_PAD_PROBE_OK;
            },
            &picture, nullptr);
        picture.width = width;
        picture.height = height;
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
        // Waits up to 20 s for EOS or an error; a timeout gives null and fails the next check.
        GstMessage* end = gst_bus_timed_pop_filtered(
            bus.get(), 20 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        EXPECT_TRUE(end && GST_MESSAGE_TYPE(end) == GST_MESSAGE_EOS);
        if (end) {
            gst_message_unref(end);
        }
        // Going to NULL before returning stops streaming, so the probe cannot write into picture
        // after it goes out of scope.
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        // For side-by-side, 320 * 120 * 4 = 153600 bytes.
        EXPECT_EQ(picture.rgbx.size(), static_cast<size_t>(width) * height * 4);
        return picture;
    }

    std::filesystem::path folder_;
};

// Each eye view is 160 x 120.
struct Layout {
    const char* mode;
    int width, height;
    // Both layouts give two 160 x 120 views: 320 wide split in columns, or 240 tall split in rows.
    int secondX, secondY;  // where the second view starts
};
constexpr Layout kSideBySide{"side-by-side", 320, 120, 160, 0};
constexpr Layout kTopBottom{"top-bottom", 160, 240, 0, 120};

TEST_F(TirrowDepth, TextOfTheTwoViewsMovesApartByTheDisparity) {
    const struct {
        Layout layout;
        int disparity;
    } cases[] = {
        {kSideBySide, 0}, {kSideBySide, 8}, {kSideBySide, -5},
        {kTopBottom, 0},  {kTopBottom, 7},  {kTopBottom, -6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout.mode) + " at " + std::to_string(c.disparity));
        const Picture picture = render(c.layout.mode, c.disparity, c.layout.width, c.layout.height);
        // A failed render has already recorded its failure; nothing is left to measure.
        if (picture.rgbx.empty()) {
            continue;
        }
        // The first view always starts at the top-left corner.
        const auto first = textColumn(picture, 0, 0, 160, 120);
        const auto second = textColumn(picture, c.layout.secondX, c.layout.secondY, 160, 120);
        ASSERT_TRUE(first && second) << "no text in a view";
        // Positive: the first view's text to the right of the second's.
        EXPECT_NEAR(*first - *second, c.disparity, 0.25);
        // Each view takes its share: the larger half moves the first view.
        const double flat =
            textColumn(render(c.layout.mode, 0, c.layout.width, c.layout.height), 0, 0, 160, 120)
                .value_or(-1000);
        // Integer division truncates toward zero, so the first view moves by d - d/2 and the
        // second by -(d/2). For 8 that is 4 and -4, for -5 it is -3 and +2, for 7 it is 4 and -3;
        // the difference is d each time.
        EXPECT_NEAR(*first - flat, c.disparity - c.disparity / 2, 0.25);
    }
}

TEST_F(TirrowDepth, SingleViewStaysFlat) {
    const Picture flat = render("mono", 0, 160, 120);
    const Picture deep = render("mono", 12, 160, 120);
    ASSERT_FALSE(flat.rgbx.empty());
    ASSERT_FALSE(deep.rgbx.empty());
    const auto before = textColumn(flat, 0, 0, 160, 120);
    const auto after = textColumn(deep, 0, 0, 160, 120);
    ASSERT_TRUE(before && after);
    // The text sits in the middle of the picture, once, where it sat.
    EXPECT_NEAR(*after, *before, 0.25);
    // In mono the disparity leaves every byte of the picture unchanged.
    EXPECT_EQ(flat.rgbx, deep.rgbx);
}

TEST_F(TirrowDepth, DisparityIsAPropertyWithItsRange) {
    GstElement* made = gst_element_factory_make(tirrow::kRendererFactory, nullptr);
    ASSERT_NE(made, nullptr);
    // ref_sink takes the floating reference, so GstPtr owns the element and releases it.
    GstPtr<GstElement> renderer(GST_ELEMENT(gst_object_ref_sink(made)));
    GParamSpec* property =
        g_object_class_find_property(G_OBJECT_GET_CLASS(renderer.get()), "disparity");
    ASSERT_NE(property, nullptr);
    // Disparity is an int with default 0, and -12 must come back unchanged when read.
    ASSERT_EQ(property->value_type, G_TYPE_INT);
    EXPECT_EQ(G_PARAM_SPEC_INT(property)->default_value, 0);
    g_object_set(renderer.get(), "disparity", -12, nullptr);
    int disparity = 0;
    g_object_get(renderer.get(), "disparity", &disparity, nullptr);
    EXPECT_EQ(disparity, -12);
}

}  // namespace
