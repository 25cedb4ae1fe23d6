// The streams of a medium through the C interface: what the decoder reports
// of streams.mkv (side-by-side video, a 440 Hz stereo and a 1 kHz 5.1 sound
// stream, a SubRip stream with one cue from 0.5 s to 3.5 s), switching the
// sound, the graph's filters and their settings, and subtitles drawn by the
// suite's subtitle plug-in into both views of the picture.
#include <glib.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "graph/playback.h"
#include "nerla.h"

namespace {

using playback::fixture;
using playback::pumpUntil;

std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

const char kSentinel[] = "untouched";

class Streams : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override {
        Nerla_SetMessageHook(nullptr, nullptr);
        Nerla_SetPropertyPageHook(nullptr, nullptr);
        Nerla_Free();
    }

    NerlaHandle open(const char* name, uint32_t flags = 0) {
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture(name).c_str(), 0, 0, flags);
        EXPECT_NE(channel, 0u) << name << ": error " << Nerla_ErrorGetCode();
        return channel;
    }
};

struct Messages {
    static void NERLA_CALL record(const char* caption, const char* text, void* user) {
        auto* self = static_cast<Messages*>(user);
        std::lock_guard guard(self->lock);
        self->texts.push_back(std::string(caption) + ": " + text);
    }
    std::mutex lock;
    std::vector<std::string> texts;
};

TEST_F(Streams, ReportsEveryStreamOfTheMedium) {
    const NerlaHandle channel = open("streams.mkv");
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelStreamsCount(channel), 4);

    struct Expected {
        int32_t type;
        const char* nameHas;
        int32_t enabled;
    };
    const Expected expected[] = {{1, "", 1}, {2, "Stereo", 1}, {2, "Surround", 0}, {3, "", 1}};
    std::vector<std::string> names;
    for (int32_t i = 0; i < 4; ++i) {
        NerlaStreamInfo info{-1, kSentinel, -1, -1};
        ASSERT_EQ(Nerla_ChannelGetStream(channel, i, &info, 0), 1) << i;
        EXPECT_EQ(info.type, expected[i].type) << i;
        EXPECT_EQ(info.index, i);
        EXPECT_EQ(info.enabled, expected[i].enabled) << i;
        ASSERT_NE(info.name, nullptr);
        const std::string name = static_cast<const char*>(info.name);
        EXPECT_NE(name.find(expected[i].nameHas), std::string::npos) << i << ": " << name;
        EXPECT_FALSE(name.empty());
        names.push_back(name);

        // UTF-16: the same name.
        NerlaStreamInfo wide{};
        ASSERT_EQ(Nerla_ChannelGetStream(channel, i, &wide, NERLA_FLAG_UNICODE), 1);
        EXPECT_EQ(std::u16string(static_cast<const char16_t*>(wide.name)), utf16(name));

        // Any other encoding: everything but the name.
        NerlaStreamInfo other{-1, kSentinel, -1, -1};
        ASSERT_EQ(Nerla_ChannelGetStream(channel, i, &other, 5), 1);
        EXPECT_EQ(other.name, kSentinel);
        EXPECT_EQ(other.type, expected[i].type);
        EXPECT_EQ(other.index, i);
        EXPECT_EQ(other.enabled, expected[i].enabled);
    }
    // The two sound streams are told apart by their names, and by the layout.
    EXPECT_NE(names[1], names[2]);
    EXPECT_NE(names[2].find("5.1"), std::string::npos) << names[2];

    // An index the medium does not have answers 0 and leaves the record alone.
    for (const int32_t index : {4, -1, 1000}) {
        NerlaStreamInfo info{-7, kSentinel, -7, -7};
        EXPECT_EQ(Nerla_ChannelGetStream(channel, index, &info, 0), 0) << index;
        EXPECT_EQ(info.type, -7);
        EXPECT_EQ(info.name, kSentinel);
        EXPECT_EQ(info.index, -7);
        EXPECT_EQ(info.enabled, -7);
    }
    EXPECT_EQ(Nerla_ChannelGetStream(channel, 0, nullptr, 0), 0);

    // Enabling a stream the medium does not have: 0, and no message.
    Messages messages;
    Nerla_SetMessageHook(&Messages::record, &messages);
    EXPECT_EQ(Nerla_ChannelEnableStream(channel, 4), 0);
    EXPECT_EQ(Nerla_ChannelEnableStream(channel, -1), 0);
    EXPECT_TRUE(messages.texts.empty());

    // Unknown handles.
    EXPECT_EQ(Nerla_ChannelStreamsCount(channel + 1000), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    Nerla_StreamFree(channel);
}

TEST_F(Streams, CountBoundsTheIndexes) {
    // A WAV file: its parser announces its one stream; GetStream answers
    // within the count only.
    const NerlaHandle channel = open("audio.wav");
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelStreamsCount(channel), 1);
    NerlaStreamInfo info{};
    EXPECT_EQ(Nerla_ChannelGetStream(channel, 1, &info, 0), 0);
    EXPECT_EQ(Nerla_ChannelGetStream(channel, 0, &info, 0), 1);
    EXPECT_EQ(info.type, 2);
    EXPECT_EQ(info.enabled, 1);
    Nerla_StreamFree(channel);
}

TEST_F(Streams, SplitterPluginChannelHasNoStreams) {
    // A splitter plug-in builds the graph: no decoder of the medium's own
    // announces a stream collection.
    ASSERT_NE(Nerla_LoadPlugin(SPLITTER_PLUGIN, 0), 0u);
    const std::filesystem::path copy = std::filesystem::temp_directory_path() /
                                       ("nerla-streams-" + std::to_string(getpid()) + ".nsplit");
    std::filesystem::copy_file(fixture("sbs.mp4"), copy,
                               std::filesystem::copy_options::overwrite_existing);
    const NerlaHandle channel = Nerla_StreamCreateFile(copy.c_str(), 0, 0, 0);
    std::filesystem::remove(copy);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    EXPECT_EQ(Nerla_ChannelStreamsCount(channel), 0);
    NerlaStreamInfo info{-7, kSentinel, -7, -7};
    EXPECT_EQ(Nerla_ChannelGetStream(channel, 0, &info, 0), 0);
    EXPECT_EQ(info.name, kSentinel);
    EXPECT_EQ(Nerla_ChannelEnableStream(channel, 0), 0);
    Nerla_StreamFree(channel);
}

struct Walk {
    NerlaHandle channel = 0;
    bool freeOnFirst = false;
    std::vector<std::pair<int32_t, std::string>> seen;  // type, name
    std::vector<std::pair<int32_t, int32_t>> indexes;

    static void NERLA_CALL visit(int32_t type, const void* name, int32_t index, int32_t index2,
                                 void* user) {
        auto* self = static_cast<Walk*>(user);
        self->seen.emplace_back(type, static_cast<const char*>(name));
        self->indexes.emplace_back(index, index2);
        if (self->freeOnFirst) {
            Nerla_StreamFree(self->channel);
        }
    }
};

TEST_F(Streams, EnumerationWalksEveryStreamUntilTheChannelIsFreed) {
    Walk walk;
    walk.channel = open("streams.mkv");
    ASSERT_NE(walk.channel, 0u);
    EXPECT_EQ(Nerla_ChannelEnumerateStreams(walk.channel, &Walk::visit, &walk, 0), 4);
    ASSERT_EQ(walk.seen.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(walk.indexes[i], std::make_pair(i, i));
    }
    EXPECT_EQ(walk.seen[1].first, 2);
    EXPECT_EQ(Nerla_ChannelEnumerateStreams(walk.channel, nullptr, &walk, 0), 0);

    // A callback that frees its channel ends the walk.
    Walk freeing;
    freeing.channel = walk.channel;
    freeing.freeOnFirst = true;
    EXPECT_EQ(Nerla_ChannelEnumerateStreams(freeing.channel, &Walk::visit, &freeing, 0), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(freeing.seen.size(), 1u);
    EXPECT_EQ(Nerla_ChannelStreamsCount(walk.channel), 0);
}

// The dominant frequency of the first channel of what the DSP callback saw
// last, with the channel count the channel reports.
class FloatProbe {
  public:
    static void NERLA_CALL record(uint32_t, NerlaHandle, void* buffer, uint32_t length,
                                  void* user) {
        auto* self = static_cast<FloatProbe*>(user);
        std::lock_guard guard(self->lock_);
        self->samples_.resize(length / sizeof(float));
        std::memcpy(self->samples_.data(), buffer, self->samples_.size() * sizeof(float));
        ++self->buffers_;
    }

    // Rising zero crossings per second of the first of `channels`.
    double frequency(int channels, int rate) {
        std::lock_guard guard(lock_);
        const size_t frames = samples_.size() / static_cast<size_t>(channels);
        if (frames < 2) {
            return 0.0;
        }
        int rising = 0;
        for (size_t i = 1; i < frames; ++i) {
            if (samples_[(i - 1) * channels] < 0.0f && samples_[i * channels] >= 0.0f) {
                ++rising;
            }
        }
        return rising * static_cast<double>(rate) / static_cast<double>(frames);
    }
    int buffers() {
        std::lock_guard guard(lock_);
        return buffers_;
    }

  private:
    std::mutex lock_;
    std::vector<float> samples_;
    int buffers_ = 0;
};

TEST_F(Streams, SwitchedSoundKeepsItsDspCallback) {
    Nerla_SetConfig(NERLA_CONFIG_FLOAT_DSP, 1);
    // Looping: a slow machine may reach the end of the 4 seconds before the switch.
    const NerlaHandle channel = open("streams.mkv", NERLA_FLAG_LOOP);
    ASSERT_NE(channel, 0u);
    FloatProbe probe;
    ASSERT_NE(Nerla_ChannelSetDSP(channel, &FloatProbe::record, &probe), 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);

    auto heard = [&](double hz, int channels) {
        return pumpUntil(
            [&] {
                NerlaChannelInfo info{};
                Nerla_ChannelGetInfo(channel, &info);
                if (info.audioChannels != channels || info.audioSampleRate <= 0) {
                    return false;
                }
                return std::abs(probe.frequency(channels, info.audioSampleRate) - hz) < hz * 0.1;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(heard(440.0, 2)) << "the first stream's tone";

    ASSERT_EQ(Nerla_ChannelEnableStream(channel, 2), 1);
    const int before = probe.buffers();
    EXPECT_TRUE(heard(1000.0, 6)) << "the second stream's tone through the same callback";
    EXPECT_GT(probe.buffers(), before);

    NerlaStreamInfo first{};
    NerlaStreamInfo second{};
    ASSERT_EQ(Nerla_ChannelGetStream(channel, 1, &first, 0), 1);
    ASSERT_EQ(Nerla_ChannelGetStream(channel, 2, &second, 0), 1);
    EXPECT_EQ(first.enabled, 0);
    EXPECT_EQ(second.enabled, 1);
    Nerla_StreamFree(channel);
    Nerla_SetConfig(NERLA_CONFIG_FLOAT_DSP, 0);
}

struct Filters {
    std::vector<std::pair<std::string, int32_t>> seen;
    static Filters* current;
    static void NERLA_CALL visit(int32_t zero, const void* name, int32_t pages, int32_t zero2) {
        EXPECT_EQ(zero, 0);
        EXPECT_EQ(zero2, 0);
        current->seen.emplace_back(static_cast<const char*>(name), pages);
    }
};
Filters* Filters::current = nullptr;

struct PageHook {
    std::vector<std::string> shown;
    std::vector<NerlaWindow> parents;
    static void NERLA_CALL show(void* filter, const char* name, NerlaWindow parent, void* user) {
        auto* self = static_cast<PageHook*>(user);
        EXPECT_NE(filter, nullptr);
        self->shown.emplace_back(name);
        self->parents.push_back(parent);
    }
};

TEST_F(Streams, ConnectedFiltersAndTheirSettings) {
    const NerlaHandle channel = open("streams.mkv");
    ASSERT_NE(channel, 0u);
    const int32_t count = Nerla_ChannelGetConnectedFilters(channel, nullptr, 0, 0);
    EXPECT_GT(count, 5);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);

    Filters filters;
    Filters::current = &filters;
    EXPECT_EQ(Nerla_ChannelGetConnectedFilters(channel, &Filters::visit, 0, 0), count);
    ASSERT_EQ(static_cast<int32_t>(filters.seen.size()), count);
    bool processor = false;
    int withPages = -1;
    int withoutPages = -1;
    for (int i = 0; i < count; ++i) {
        processor = processor || filters.seen[i].first == "Nerla Audio Processor";
        (filters.seen[i].second ? withPages : withoutPages) = i;
    }
    EXPECT_TRUE(processor);
    ASSERT_GE(withPages, 0);

    PageHook hook;
    Nerla_SetPropertyPageHook(&PageHook::show, &hook);
    EXPECT_EQ(Nerla_ShowFilterPropertyPage(channel, withPages, 77), 1);
    ASSERT_EQ(hook.shown.size(), 1u);
    EXPECT_EQ(hook.shown[0], filters.seen[withPages].first);
    EXPECT_EQ(hook.parents[0], 77u);
    if (withoutPages >= 0) {
        EXPECT_EQ(Nerla_ShowFilterPropertyPage(channel, withoutPages, 0), 1);
        EXPECT_EQ(hook.shown.size(), 1u) << "a filter without settings shows nothing";
    }
    EXPECT_EQ(Nerla_ShowFilterPropertyPage(channel, count, 0), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_DEVICE);
    EXPECT_EQ(hook.shown.size(), 1u);
    Filters::current = nullptr;
    Nerla_StreamFree(channel);
}

TEST_F(Streams, NoSubtitleFilterNoSubtitle) {
    const NerlaHandle channel = open("streams.mkv");
    ASSERT_NE(channel, 0u);
    const std::string path = fixture("loaded.srt");
    EXPECT_EQ(Nerla_ChannelLoadSubtitle(channel, path.c_str(), 0), 0);
    EXPECT_EQ(Nerla_ChannelSetSubtitleDepth(channel, 4), 0);
    Nerla_StreamFree(channel);
}

struct FreeBitmap {
    void operator()(NerlaBitmap* bitmap) const { Nerla_FreeMem(bitmap); }
};
using BitmapPtr = std::unique_ptr<NerlaBitmap, FreeBitmap>;

// Near-white pixels of the lower half of a picture, in its left and right halves.
struct Bright {
    int left = 0;
    int right = 0;
};

Bright brightBelow(const NerlaBitmap& bitmap) {
    Bright bright;
    for (int y = bitmap.height / 2; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride;
        for (int x = 0; x < bitmap.width; ++x) {
            const uint8_t* p = row + x * 4;
            // The background halves are dark (mean under 60); the text is light.
            if (p[0] + p[1] + p[2] > 3 * 150) {
                (x < bitmap.width / 2 ? bright.left : bright.right) += 1;
            }
        }
    }
    return bright;
}

Bright snapshot(NerlaHandle channel) {
    BitmapPtr bitmap(Nerla_ChannelGetBitmap(channel, 0));
    return bitmap ? brightBelow(*bitmap) : Bright{-1, -1};
}

class Subtitles : public Streams {
  protected:
    void SetUp() override {
        Streams::SetUp();
        ASSERT_NE(Nerla_LoadPlugin(TIRROW_PLUGIN, 0), 0u);
    }
};

// Text this large counts as a line of subtitles in one half.
constexpr int kTextPixels = 200;

TEST_F(Subtitles, StreamCueInBothViews) {
    // Looping: the cue comes again should a slow machine miss it.
    const NerlaHandle channel = open("streams.mkv", NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_LOOP);
    ASSERT_NE(channel, 0u);
    const Bright before = snapshot(channel);
    EXPECT_EQ(before.left, 0);
    EXPECT_EQ(before.right, 0);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    Bright during{};
    EXPECT_TRUE(pumpUntil(
        [&] {
            during = snapshot(channel);
            return during.left > kTextPixels && during.right > kTextPixels;
        },
        std::chrono::seconds(10)))
        << "left " << during.left << ", right " << during.right;
    // The same text in both views: about as many pixels in each.
    EXPECT_NEAR(during.left, during.right, 0.2 * std::max(during.left, during.right));
    Nerla_StreamFree(channel);
}

// Mean column of the light pixels (the text) in the lower half of each half
// of a picture, from that half's left edge; -1 for a half with too few.
struct TextColumns {
    double left = -1;
    double right = -1;
};

TextColumns textColumns(const NerlaBitmap& bitmap) {
    const int half = bitmap.width / 2;
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    for (int y = bitmap.height / 2; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride;
        for (int x = 0; x < 2 * half; ++x) {
            const uint8_t* p = row + x * 4;
            if (p[0] + p[1] + p[2] > 3 * 150) {
                sums[x / half] += x % half;
                counts[x / half] += 1;
            }
        }
    }
    TextColumns columns;
    if (counts[0] > kTextPixels && counts[1] > kTextPixels) {
        columns.left = sums[0] / counts[0];
        columns.right = sums[1] / counts[1];
    }
    return columns;
}

TEST_F(Subtitles, DepthMovesTheViewsTextApartWhilePlaying) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("nerla-depth-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string subtitles = (folder / "depth.srt").string();
    {
        std::FILE* file = std::fopen(subtitles.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("1\n00:00:00,000 --> 00:01:00,000\nDEPTH\n\n", file);
        std::fclose(file);
    }
    // 320 x 120 side by side, drawn the whole width of the 1920 x 1080
    // snapshot: one pixel of the picture is six of the snapshot.
    const NerlaHandle channel = open("sbs-solid.mp4", NERLA_FLAG_SIDE_BY_SIDE | NERLA_FLAG_LOOP);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelLoadSubtitle(channel, subtitles.c_str(), 0), 1);
    std::filesystem::remove_all(folder);
    // Outside the filter's range: refused, nothing changes.
    EXPECT_EQ(Nerla_ChannelSetSubtitleDepth(channel, 100000), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_ILLPARAM);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Each change reaches the playing picture; back at 0 both views' text
    // sits at the same place again.
    for (const int depth : {0, 8, -5, 0}) {
        ASSERT_EQ(Nerla_ChannelSetSubtitleDepth(channel, depth), 1);
        TextColumns columns;
        double shift = 0;
        double scale = 0;
        EXPECT_TRUE(pumpUntil(
            [&] {
                BitmapPtr bitmap(Nerla_ChannelGetBitmap(channel, 0));
                if (!bitmap) {
                    return false;
                }
                columns = textColumns(*bitmap);
                scale = bitmap->width / 320.0;
                shift = (columns.left - columns.right) / scale;
                return columns.left >= 0 && std::abs(shift - depth) < 0.5;
            },
            std::chrono::seconds(30)))
            << "depth " << depth << ": left view's text at " << columns.left / scale
            << ", right view's at " << columns.right / scale << " (picture pixels)";
    }
    Nerla_StreamFree(channel);
}

// The layout the channel's subtitle filter was told, or "" without one.
std::string subtitleLayout(NerlaHandle channel) {
    auto* graph = static_cast<GstElement*>(Nerla_GetGraph(channel));
    if (!graph) {
        return "";
    }
    std::string mode;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(graph));
    GValue item = G_VALUE_INIT;
    while (mode.empty() && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GObject* element = G_OBJECT(g_value_get_object(&item));
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element), "disparity")) {
            gchar* text = nullptr;
            g_object_get(element, "multiview-mode", &text, nullptr);
            mode = text ? text : "";
            g_free(text);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return mode;
}

// A layout found after opening reaches the subtitle filter, so each eye view
// gets its text (and its depth): from the name at once, from the picture
// while the channel plays.
TEST_F(Subtitles, DetectedLayoutReachesTheSubtitleFilter) {
    const struct {
        const char* name;
        int32_t layout;
        const char* mode;
    } cases[] = {
        {"Film.3D.HSBS.mp4", NERLA_LAYOUT_SIDE_BY_SIDE, "side-by-side"},
        {"harbour.mp4", NERLA_LAYOUT_TOP_BOTTOM, "top-bottom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NerlaHandle channel = open(c.name, NERLA_FLAG_DETECT_LAYOUT);
        ASSERT_NE(channel, 0u);
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
        std::string mode;
        EXPECT_TRUE(pumpUntil(
            [&] {
                mode = subtitleLayout(channel);
                return Nerla_ChannelGetLayout(channel, nullptr) == c.layout && mode == c.mode;
            },
            std::chrono::seconds(30)))
            << "layout " << Nerla_ChannelGetLayout(channel, nullptr) << ", filter told " << mode;
        Nerla_StreamFree(channel);
    }
}

struct SubtitleFile {
    const char* name;
    bool wide;  // passed as UTF-16, from a folder whose path is longer than 260 characters
};

class LoadedSubtitles : public Subtitles, public testing::WithParamInterface<SubtitleFile> {};

TEST_P(LoadedSubtitles, FileTextInBothViews) {
    const bool wide = GetParam().wide;
    const NerlaHandle channel = open("sbs-solid.mp4", NERLA_FLAG_SIDE_BY_SIDE);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 500, NERLA_UNIT_MILLISECONDS), 1);
    const Bright before = snapshot(channel);
    EXPECT_EQ(before.left + before.right, 0);

    int32_t loaded = 0;
    if (wide) {
        // A non-ASCII name in a folder whose path is longer than 260
        // characters reaches the plug-in whole.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("nerla-streams-" + std::to_string(getpid())) /
                                             std::string(120, 'a') / std::string(120, 'b');
        std::filesystem::create_directories(folder);
        const std::filesystem::path copy = folder / GetParam().name;
        std::filesystem::copy_file(fixture(GetParam().name), copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_GT(copy.string().size(), 260u);
        gunichar2* text = g_utf8_to_utf16(copy.c_str(), -1, nullptr, nullptr, nullptr);
        loaded = Nerla_ChannelLoadSubtitle(channel, text, NERLA_FLAG_UNICODE);
        g_free(text);
        std::filesystem::remove_all(folder.parent_path().parent_path());
    } else {
        const std::string path = fixture(GetParam().name);
        loaded = Nerla_ChannelLoadSubtitle(channel, path.c_str(), 0);
    }
    ASSERT_EQ(loaded, 1);
    // The next picture drawn carries the text.
    ASSERT_EQ(Nerla_ChannelSetPosition(channel, 1000, NERLA_UNIT_MILLISECONDS), 1);
    Bright after{};
    EXPECT_TRUE(pumpUntil(
        [&] {
            after = snapshot(channel);
            return after.left > kTextPixels && after.right > kTextPixels;
        },
        std::chrono::seconds(10)))
        << "left " << after.left << ", right " << after.right;

    // Not a subtitle file: refused.
    const std::string notSubtitles = fixture("not-media.mp4");
    EXPECT_EQ(Nerla_ChannelLoadSubtitle(channel, notSubtitles.c_str(), 0), 0);
    const std::string missing = fixture("missing.srt");
    EXPECT_EQ(Nerla_ChannelLoadSubtitle(channel, missing.c_str(), 0), 0);
    Nerla_StreamFree(channel);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadedSubtitles,
                         testing::Values(SubtitleFile{"loaded.srt", false},
                                         SubtitleFile{"sous-titrés.srt", true},
                                         SubtitleFile{"loaded.ass", false}),
                         [](const auto& param) {
                             return std::string(param.param.wide ? "Utf16" : "Ansi") +
                                    (std::string(param.param.name).ends_with(".ass") ? "Script"
                                                                                     : "SubRip");
                         });

}  // namespace
