// The custom video renderer: channels hand their frames to the host's
// callbacks while custom renderer data is set, packed whatever the strides,
// format first and end last, also when freed from another thread mid-frame.
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frame/gst_ptr.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/playback.h"
#include "nerla.h"
#include "video/renderer/custom_video_renderer.h"
#include "video/renderer/null_video_renderer.h"
#include "video/renderer/own_video_renderer.h"
#include "wait_until.h"

namespace {

// What the callbacks saw, in order: 'F' format, 'S' sample, 'E' end.
struct Host {
    // Guards events, the format fields, firstSample, hold and release; the callbacks and the test
    // thread both take it.
    std::mutex lock;
    // One letter per callback in arrival order, such as "FSSSE".
    std::string events;
    int32_t width = 0;
    int32_t height = 0;
    int32_t code = 0;
    // Bytes of the first sample only.
    std::vector<uint8_t> firstSample;
    // Set: the sample callback waits until `release` before returning.
    bool hold = false;
    // Set by the freeing thread under the lock; the held sample callback waits on `released` for
    // it.
    bool release = false;
    std::condition_variable released;
    // Atomic so the test can poll it without taking the lock.
    std::atomic<bool> inSample{false};

    // Returns a copy taken under the lock, so callers read a whole string while callbacks keep
    // appending.
    std::string seen() {
        std::lock_guard guard(lock);
        return events;
    }
    // Counts one letter in that copy: count('S') on "FSSE" is 2.
    size_t count(char event) {
        const std::string all = seen();
        return static_cast<size_t>(std::count(all.begin(), all.end(), event));
    }
};

void NERLA_CALL onEnd(void* user) {
    auto* host = static_cast<Host*>(user);
    std::lock_guard guard(host->lock);
    host->events += 'E';
}

void NERLA_CALL onSample(const void* data, uint32_t length, void* user) {
    auto* host = static_cast<Host*>(user);
    std::unique_lock guard(host->lock);
    // Copies only while firstSample is empty; a zero-length sample would leave it empty for the
    // next one.
    if (host->firstSample.empty()) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        host->firstSample.assign(bytes, bytes + length);
    }
    host->events += 'S';
    // While hold is set, marks inSample and blocks until release; wait() gives up the lock while
    // blocked, so the freeing thread can take it to set release.
    if (host->hold) {
        host->inSample.store(true);
        host->released.wait(guard, [host] { return host->release; });
    }
}

int32_t NERLA_CALL onFormat(int32_t width, int32_t height, int32_t code, void* user) {
    auto* host = static_cast<Host*>(user);
    std::lock_guard guard(host->lock);
    host->events += 'F';
    host->width = width;
    host->height = height;
    host->code = code;
    return 1;
}

// Positional initialisation in the order end, sample, format, the order Nerla_SetCustomVRendData2
// receives them below.
const NerlaCustomRendererCallbacks kRecord{onEnd, onSample, onFormat};

// Raw I420 at 318x240: GStreamer pads each row to 320 (and 160 for chroma).
constexpr int kWidth = 318;
constexpr int kHeight = 240;
// num-buffers is filled in by source(), so the test source stops after that many frames.
constexpr const char* kPaddedSource =
    "videotestsrc pattern=smpte num-buffers=%d ! "
    "video/x-raw,format=I420,width=318,height=240,framerate=25/1";

std::string source(int frames) {
    // The formatted text is copied into the returned string while the GCharPtr still holds it.
    const nerla::GCharPtr text(g_strdup_printf(kPaddedSource, frames));
    return text.get();
}

std::string paddedFile() {
    // A static local set by a lambda, so the file is written once per process and later calls
    // return the same path, empty on failure.
    static const std::string path = [] {
        char dir[] = "/tmp/nerla-custom-XXXXXX";
        // mkdtemp replaces the XXXXXX and creates the directory; if it fails, made stays empty and
        // the result is empty either way.
        const std::string made = mkdtemp(dir) ? std::string(dir) + "/padded-318.mkv" : "";
        const std::string description = source(25) + " ! matroskamux ! filesink location=" + made;
        nerla::GstPtr<GstElement> pipeline(
            GST_ELEMENT(gst_object_ref_sink(gst_parse_launch(description.c_str(), nullptr))));
        gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
        nerla::GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
        // Blocks for up to 20 seconds for end of stream or an error; done is null on timeout.
        nerla::MessagePtr done(gst_bus_timed_pop_filtered(
            bus.get(), 20 * GST_SECOND,
            static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
        // Only EOS counts as success; an error or a timeout gives an empty path, which the test
        // rejects.
        const bool ok = done && GST_MESSAGE_TYPE(done.get()) == GST_MESSAGE_EOS;
        gst_element_set_state(pipeline.get(), GST_STATE_NULL);
        return ok ? made : std::string();
    }();
    return path;
}

// The first frame of the same source, its rows copied one by one.
std::vector<uint8_t> expectedFirstFrame() {
    // One frame through a fakesink whose handoff signal passes each buffer to copyRows.
    const std::string description = source(1) + " ! fakesink name=out signal-handoffs=true";
    nerla::GstPtr<GstElement> pipeline(
        GST_ELEMENT(gst_object_ref_sink(gst_parse_launch(description.c_str(), nullptr))));
    nerla::GstPtr<GstElement> out(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
    std::vector<uint8_t> packed;
    // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK
    // can cast.
    auto copyRows = +[](GstElement*, GstBuffer* buffer, GstPad* pad, gpointer user) {
        auto& rows = *static_cast<std::vector<uint8_t>*>(user);
        nerla::CapsPtr caps(gst_pad_get_current_caps(pad));
        GstVideoInfo info;
        GstVideoFrame frame;
        // Only the first buffer is copied; missing caps or a failed map leave the vector empty,
        // which the size assertion in the test catches.
        if (!rows.empty() || !caps || !gst_video_info_from_caps(&info, caps.get()) ||
            !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
            return;
        }
        // Checks that the source really pads: 318-pixel luma rows must have a stride above 318.
        EXPECT_GT(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), kWidth) << "rows are not padded";
        // Widths 318, 159, 159 and heights 240, 120, 120 give 318*240 + 2*159*120 = 114480 bytes,
        // the packed I420 size 318*240*3/2.
        const int widths[3] = {kWidth, kWidth / 2, kWidth / 2};
        const int heights[3] = {kHeight, kHeight / 2, kHeight / 2};
        for (int plane = 0; plane < 3; ++plane) {
            const auto* data =
                static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, plane));
            for (int row = 0; row < heights[plane]; ++row) {
                // Rows start a stride apart, but only the visible width is copied, leaving out the
                // padding.
                const uint8_t* from = data + row * GST_VIDEO_FRAME_PLANE_STRIDE(&frame, plane);
                rows.insert(rows.end(), from, from + widths[plane]);
            }
        }
        gst_video_frame_unmap(&frame);
    };
    g_signal_connect(out.get(), "handoff", G_CALLBACK(copyRows), &packed);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    nerla::GstPtr<GstBus> bus(gst_element_get_bus(pipeline.get()));
    nerla::MessagePtr done(gst_bus_timed_pop_filtered(
        bus.get(), 20 * GST_SECOND,
        static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return packed;
}

nerla::IVideoRenderer2* rendererOf(NerlaHandle handle) {
    // An unknown handle yields no channel, and then nullptr.
    const nerla::ChannelUse channel = nerla::ChannelList::instance().use(handle);
    return channel ? channel->withVideoRenderer(0, [](nerla::IVideoRenderer2* r) { return r; })
                   : nullptr;
}

class CustomRendererTest : public testing::Test {
  protected:
    void SetUp() override {
        // Each test starts the library with renderer setting 6, the null renderer.
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        // Configured: the null renderer, which needs no display.
        Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, 6);
    }
    void TearDown() override {
        // Custom data is cleared before freeing and the renderer setting goes back to 1, so no
        // test leaves its callbacks or configuration to the next.
        Nerla_SetCustomVRendData(nullptr, nullptr);
        Nerla_Free();
        Nerla_SetConfig(NERLA_CONFIG_VIDEO_RENDERER, 1);
    }

    // Outlives the channels, also those a failed assertion leaves to TearDown.
    Host& host() { return hosts_.emplace_back(); }

  private:
    // A std::list, so adding a Host never moves earlier ones and the pointers the channels hold
    // stay valid.
    std::list<Host> hosts_;
};

TEST_F(CustomRendererTest, ChannelsUseTheCallbacksUntilCleared) {
    const std::string file = playback::fixture("video-only.mp4");
    struct Case {
        const char* how;
        bool second;  // set with Nerla_SetCustomVRendData2
    };
    // Once with the callbacks in a struct and once passed one by one; each round has its own Host,
    // so counts start at zero.
    for (const Case c : {Case{"record", false}, Case{"three callbacks", true}}) {
        SCOPED_TRACE(c.how);
        Host& host = this->host();
        ASSERT_EQ(c.second ? Nerla_SetCustomVRendData2(onEnd, onSample, onFormat, &host)
                           : Nerla_SetCustomVRendData(&kRecord, &host),
                  1);
        const NerlaHandle custom = Nerla_StreamCreateFile(file.c_str(), 0, 0, 0);
        ASSERT_NE(custom, 0u);
        // While custom data is set, a new channel gets a custom video renderer.
        EXPECT_NE(dynamic_cast<nerla::ICustomVideoRenderer*>(rendererOf(custom)), nullptr);
        ASSERT_EQ(Nerla_ChannelPlay(custom), 1);
        ASSERT_TRUE(testwait::until([&] { return host.count('S') >= 3; }));
        // The values handed to the format callback match what Nerla_ChannelGetInfo reports below.
        EXPECT_EQ(host.code, 4);
        EXPECT_EQ(host.width, 320);
        EXPECT_EQ(host.height, 240);
        NerlaChannelInfo info{};
        Nerla_ChannelGetInfo(custom, &info);  // 0 for a medium without sound
        EXPECT_EQ(info.videoWidth, 320);
        EXPECT_EQ(info.videoHeight, 240);
        EXPECT_FLOAT_EQ(info.framesPerSecond, 25.0f);

        // Cleared: the next channel gets the configured renderer again.
        ASSERT_EQ(Nerla_SetCustomVRendData(nullptr, &host), 1);
        // Created after clearing, so it gets the configured null renderer.
        const NerlaHandle plain = Nerla_StreamCreateFile(file.c_str(), 0, 0, 0);
        ASSERT_NE(plain, 0u);
        EXPECT_NE(dynamic_cast<nerla::INullVideoRenderer*>(rendererOf(plain)), nullptr);
        // The first channel keeps its callbacks.
        const size_t before = host.count('S');
        // New samples after clearing show the first channel still calls its host.
        ASSERT_TRUE(testwait::until([&] { return host.count('S') > before; }));
        // The format reaches the host once for this channel.
        EXPECT_EQ(host.count('F'), 1u);
        EXPECT_EQ(Nerla_StreamFree(plain), 1);
        // Freeing the plain channel does not call this host's end callback; freeing the custom one
        // calls it exactly once.
        EXPECT_EQ(host.count('E'), 0u);
        EXPECT_EQ(Nerla_StreamFree(custom), 1);
        EXPECT_EQ(host.count('E'), 1u);
    }
}

TEST_F(CustomRendererTest, PaddedRowsArriveHandedOverPackedInOrder) {
    const std::string file = paddedFile();
    ASSERT_FALSE(file.empty());
    const std::vector<uint8_t> expected = expectedFirstFrame();
    // 318*240*3/2 = 114480 bytes.
    ASSERT_EQ(expected.size(), size_t{kWidth * kHeight * 3 / 2});

    Host& host = this->host();
    // Callbacks given to this one channel, not set library-wide.
    const NerlaHandle channel = Nerla_StreamCreateUserRenderer(file.c_str(), 0, &kRecord, &host, 0);
    ASSERT_NE(channel, 0u) << Nerla_ErrorGetCode();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Waits until all 25 frames have played and the channel stops.
    ASSERT_TRUE(
        testwait::until([&] { return Nerla_ChannelGetState(channel) == NERLA_STATE_STOPPED; }));
    EXPECT_EQ(host.code, 4);
    // The host gets the visible width of 318, not the 320 stride.
    EXPECT_EQ(host.width, kWidth);
    EXPECT_EQ(host.height, kHeight);
    {
        std::lock_guard guard(host.lock);
        ASSERT_EQ(host.firstSample.size(), expected.size());
        EXPECT_TRUE(host.firstSample == expected) << "the first frame's bytes differ";
    }
    // Not the library-wide setting: a plain channel stays plain.
    const NerlaHandle plain = Nerla_StreamCreateFile(file.c_str(), 0, 0, 0);
    ASSERT_NE(plain, 0u);
    EXPECT_NE(dynamic_cast<nerla::INullVideoRenderer*>(rendererOf(plain)), nullptr);
    EXPECT_EQ(Nerla_StreamFree(plain), 1);

    EXPECT_EQ(Nerla_StreamFree(channel), 1);
    const std::string seen = host.seen();
    // 'F', 25 'S' and 'E' make 27 letters.
    ASSERT_GE(seen.size(), 27u) << seen;  // every one of the 25 frames
    EXPECT_EQ(seen.front(), 'F');
    EXPECT_EQ(seen.back(), 'E');
    // Every letter between the first and the last is 'S': for "FSSE" the first non-'S' from index
    // 1 is at 3, the last index.
    EXPECT_EQ(seen.find_first_not_of('S', 1), seen.size() - 1) << seen;
}

TEST_F(CustomRendererTest, FreedFromAnotherThreadDuringASample) {
    Host& host = this->host();
    const NerlaHandle channel = Nerla_StreamCreateUserRenderer(
        playback::fixture("video-only.mp4").c_str(), 0, &kRecord, &host, 0);
    ASSERT_NE(channel, 0u);
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    {
        std::lock_guard guard(host.lock);
        // Set after playing starts, so the sample that blocks is one handed over later.
        host.hold = true;  // the next sample waits for the freeing
    }
    // Waits until a sample callback is blocked inside the host.
    ASSERT_TRUE(testwait::until([&] { return host.inSample.load(); }));
    // Stays -1 until the thread stores the result of Nerla_StreamFree.
    std::atomic<int32_t> freed{-1};
    // The sample callback returns as the freeing begins, so the channel goes
    // while frames are still being handed over.
    std::thread freeing([&] {
        {
            std::lock_guard guard(host.lock);
            host.release = true;
        }
        host.released.notify_all();
        // Freed just after the held callback is released, while the channel may still be handing
        // frames over.
        freed.store(Nerla_StreamFree(channel));
    });
    freeing.join();
    EXPECT_EQ(freed.load(), 1);
    const std::string seen = host.seen();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 'F');
    EXPECT_EQ(seen.back(), 'E');
    // Exactly one end, after the released sample and any that followed it.
    EXPECT_EQ(host.count('E'), 1u);
    EXPECT_EQ(seen.find_first_not_of('S', 1), seen.size() - 1);
}

}  // namespace

namespace {

// A frame laid out packed is read where it is; a padded one is packed into
// the scratch vector, the same bytes packFrame gives.
TEST(PackedFrameData, OwnBytesWhenPackedACopyWhenPadded) {
    // This test has no fixture, so GStreamer is initialised here.
    gst_init(nullptr, nullptr);
    for (const bool padded : {false, true}) {
        GstVideoInfo info;
        // I420 at 16x8 in its default layout: strides 16, 8 and 8, packed into 128 + 32 + 32 = 192
        // bytes.
        gst_video_info_set_format(&info, GST_VIDEO_FORMAT_I420, 16, 8);
        if (padded) {
            // Padded layout: luma rows 32 apart, chroma rows 16 apart, chroma planes at 32*8 = 256
            // and 256 + 64 = 320, 384 bytes in all, half of them padding.
            info.stride[0] = 32;
            info.stride[1] = info.stride[2] = 16;
            info.offset[0] = 0;
            info.offset[1] = 32 * 8;
            info.offset[2] = info.offset[1] + 16 * 4;
            info.size = info.offset[2] + 16 * 4;
        }
        nerla::BufferPtr buffer(gst_buffer_new_allocate(nullptr, info.size, nullptr));
        GstMapInfo map;
        ASSERT_TRUE(gst_buffer_map(buffer.get(), &map, GST_MAP_WRITE));
        for (gsize i = 0; i < map.size; ++i) {
            // Byte i holds i*7 modulo 256, so rows and planes differ and a copy from the wrong
            // place shows.
            map.data[i] = static_cast<uint8_t>(i * 7);
        }
        gst_buffer_unmap(buffer.get(), &map);
        GstVideoFrame frame;
        ASSERT_TRUE(gst_video_frame_map(&frame, &info, buffer.get(), GST_MAP_READ));
        std::vector<uint8_t> expected;
        nerla::packFrame(frame, expected);
        std::vector<uint8_t> scratch;
        const uint8_t* data = nerla::packedFrameData(frame, scratch);
        // A packed frame is read in place and scratch stays empty; a padded one comes back from
        // scratch.
        EXPECT_EQ(data == GST_VIDEO_FRAME_PLANE_DATA(&frame, 0), !padded);
        EXPECT_EQ(scratch.empty(), !padded);
        // 16*8*3/2 = 192 bytes.
        ASSERT_EQ(expected.size(), 16u * 8 * 3 / 2);
        EXPECT_EQ(std::vector<uint8_t>(data, data + expected.size()), expected)
            << (padded ? "padded" : "packed");
        gst_video_frame_unmap(&frame);
    }
}

TEST(CustomRendererErrors, NoChannelForBadCallsAndNothingCalled) {
    Host host;
    const std::string file = playback::fixture("video-only.mp4");
    // Not started.
    EXPECT_EQ(Nerla_StreamCreateUserRenderer(file.c_str(), 0, &kRecord, &host, 0), 0u);
    // The call above, made before Nerla_Init, has to fail with NERLA_ERROR_INIT.
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_INIT);
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    // A null path and a missing file give no channel; the missing file also leaves a non-OK error
    // code.
    EXPECT_EQ(Nerla_StreamCreateUserRenderer(nullptr, 0, &kRecord, &host, 0), 0u);
    const std::string missing = file + ".missing";
    EXPECT_EQ(Nerla_StreamCreateUserRenderer(missing.c_str(), 0, &kRecord, &host, 0), 0u);
    EXPECT_NE(Nerla_ErrorGetCode(), NERLA_OK);
    // This test has no fixture, so it calls and checks Nerla_Free itself.
    EXPECT_EQ(Nerla_Free(), 1);
    // A channel that never opened ends its renderer quietly or not at all,
    // but never hands over a format or a frame.
    EXPECT_EQ(host.count('F'), 0u);
    EXPECT_EQ(host.count('S'), 0u);
}

}  // namespace
