// Channels over media held in memory or read through the host's callbacks:
// the byte streams' position and size rules, the memory source in a channel,
// the callbacks' threads and counts, and answers that are short, too long,
// empty or never come.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "graph/user_stream.h"
#include "nerla.h"
#include "playback.h"
#include "wait_until.h"

namespace {

using playback::SyncLog;

// Reads the whole file into memory. If the file cannot be opened the result is empty, so callers
// that need bytes check for that.
std::vector<uint8_t> fixtureBytes(const char* name) {
    std::ifstream file(playback::fixture(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// How serve answers a read. Whole copies up to the count asked. Short copies at most 1000 bytes.
// OverLong copies like Whole but reports 100 bytes more. Zero copies nothing and leaves the
// position. Blocking waits for release once blockNow is set, then answers like Whole.
enum class Answer { Whole, Short, OverLong, Zero, Blocking };

// A host's user stream over bytes, recording what the engine asks of it.
struct HostStream {
    std::vector<uint8_t> bytes;
    Answer answer = Answer::Whole;
    // The id of the thread that built the stream; the callbacks compare the calling thread against
    // it.
    std::thread::id host = std::this_thread::get_id();
    std::atomic<bool> opened{false};
    std::atomic<uint64_t> position{0};
    std::atomic<int> lengthCalls{0};
    // Starts true and is cleared by any length call that comes from another thread.
    std::atomic<bool> lengthOnHost{true};
    std::atomic<int> closeCalls{0};
    // Holds only the last close's answer; closeCalls shows whether there was more than one.
    std::atomic<bool> closeOnHost{false};
    std::atomic<int> reads{0};
    // Counts host-thread reads only once the test has set opened, so reads made during the create
    // call itself are not counted.
    std::atomic<int> readsOnHostAfterOpen{0};
    // Only a seek strictly past the byte count counts; a seek to exactly the size is allowed.
    std::atomic<uint64_t> beyondSeeks{0};
    std::vector<uint32_t> asked;  // under lock
    std::mutex lock;
    std::condition_variable released;
    // blockNow and release are guarded by lock. blocked is atomic so a test can poll it without
    // the lock.
    bool blockNow = false;
    bool release = false;
    std::atomic<bool> blocked{false};

    static void NERLA_CALL close(void* user) {
        auto* self = static_cast<HostStream*>(user);
        self->closeOnHost = std::this_thread::get_id() == self->host;
        ++self->closeCalls;
    }
    static uint64_t NERLA_CALL length(void* user) {
        auto* self = static_cast<HostStream*>(user);
        ++self->lengthCalls;
        if (std::this_thread::get_id() != self->host) {
            self->lengthOnHost = false;
        }
        return self->bytes.size();
    }
    // Stores the position even when it lies past the bytes; serve then clamps it to zero
    // remaining.
    static void NERLA_CALL seek(uint64_t position, void* user) {
        auto* self = static_cast<HostStream*>(user);
        if (position > self->bytes.size()) {
            ++self->beyondSeeks;
        }
        self->position = position;
    }
    static uint32_t NERLA_CALL read(void* buffer, uint32_t count, void* user) {
        return static_cast<HostStream*>(user)->serve(buffer, count);
    }

    uint32_t serve(void* buffer, uint32_t count) {
        ++reads;
        if (opened && std::this_thread::get_id() == host) {
            ++readsOnHostAfterOpen;
        }
        {
            // The lock covers only the record of the count and the wait; the copy below runs
            // outside it.
            std::unique_lock guard(lock);
            asked.push_back(count);
            if (answer == Answer::Blocking && blockNow) {
                blocked = true;
                // release is never reset, so once released every later read passes straight
                // through.
                released.wait(guard, [&] { return release; });
            }
        }
        if (answer == Answer::Zero) {
            return 0;
        }
        const uint64_t at = position;
        // n is the count clamped to what remains after the position. For example, with 5000 bytes,
        // position 4000 and count 4096, n is 1000; at or past 5000, n is 0.
        uint32_t n = static_cast<uint32_t>(
            std::min<uint64_t>(count, bytes.size() - std::min<uint64_t>(at, bytes.size())));
        if (answer == Answer::Short) {
            n = std::min<uint32_t>(n, 1000);
        }
        // The copy is skipped when nothing remains, so no offset past the data is used.
        if (n > 0) {
            std::memcpy(buffer, bytes.data() + at, n);
        }
        position = at + n;
        // Only n bytes were copied and the position moved by n; OverLong still reports 100 bytes
        // more.
        return answer == Answer::OverLong ? n + 100 : n;
    }
};

// Initialised by position, so this order must follow the field order of NerlaUserFileCallbacks.
const NerlaUserFileCallbacks kCallbacks = {&HostStream::close, &HostStream::length,
                                           &HostStream::read, &HostStream::seek};

// The channel's memory source (a new reference), or null.
GstElement* memorySource(NerlaHandle channel) {
    // Walks every element of the pipeline and its bins, matching on the factory's long name. The
    // caller must unref the result.
    auto* pipeline = static_cast<GstBin*>(Nerla_GetGraph(channel));
    if (!pipeline) {
        return nullptr;
    }
    GstIterator* it = gst_bin_iterate_recurse(pipeline);
    GValue item = G_VALUE_INIT;
    GstElement* found = nullptr;
    // Stops at the first match. Each item is reset before the next one, so only the match keeps an
    // extra reference.
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = static_cast<GstElement*>(g_value_get_object(&item));
        GstElementFactory* factory = gst_element_get_factory(element);
        // Elements without a factory are skipped instead of having their metadata read.
        if (factory && std::string(gst_element_factory_get_metadata(
                           factory, GST_ELEMENT_METADATA_LONGNAME)) == "Nerla Memory Source") {
            found = GST_ELEMENT(gst_object_ref(element));
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

class MemoryStream : public testing::Test {
  protected:
    void SetUp() override {
        SyncLog::instance().clear();
        // Init comes before the config call, and the config is set before any channel is opened.
        ASSERT_EQ(Nerla_Init(0, 0), 1);
        Nerla_SetConfig(NERLA_CONFIG_AUDIO_RENDERER, NERLA_AUDIO_RENDERER_NULL);
    }
    void TearDown() override { Nerla_Free(); }

    // Plays to the end without a clock; the length and the position at the end.
    static void playToEnd(NerlaHandle channel, double fileLength) {
        EXPECT_NEAR(Nerla_ChannelGetLength(channel, NERLA_UNIT_MILLISECONDS), fileLength, 1.0);
        Nerla_ChannelSetCallbackSync(channel, &SyncLog::first);
        // With the clock removed, playback is not held to real time.
        ASSERT_EQ(Nerla_EncoderRemoveClock(channel), 1);
        ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
        ASSERT_TRUE(
            playback::pumpUntil([] { return SyncLog::instance().count(NERLA_SYNC_END) > 0; }));
        EXPECT_NEAR(Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS), fileLength, 50.0);
    }
};

TEST(ByteStream, PointerAndReadRules) {
    HostStream host;
    host.bytes.assign(5000, 7);
    {
        nerla::CUserStream stream(&kCallbacks, &host);
        // The length is asked once, at construction; it is checked again after destruction to show
        // it was never asked again.
        EXPECT_EQ(host.lengthCalls, 1);
        EXPECT_EQ(stream.Size(), 5000);
        std::vector<uint8_t> buffer(4096 + 200);
        // Beyond the length or negative: refused, no seek.
        EXPECT_EQ(stream.SetPointer(5001), 1);
        EXPECT_EQ(stream.SetPointer(-1), 1);
        EXPECT_EQ(host.beyondSeeks, 0u);
        EXPECT_EQ(stream.position(), 0);
        // 4096 bytes 1000 before the end ask for 1000.
        ASSERT_EQ(stream.SetPointer(4000), 0);
        EXPECT_EQ(host.position, 4000u);
        // The stream clamps the request to the 1000 bytes left before asking the host.
        EXPECT_EQ(stream.Read(buffer.data(), 4096), 1000u);
        EXPECT_EQ(host.asked.back(), 1000u);
        EXPECT_EQ(stream.position(), 5000);
        // At the end a read asks for 0.
        EXPECT_EQ(stream.Read(buffer.data(), 4096), 0u);
        EXPECT_EQ(host.asked.back(), 0u);
        // An answer longer than asked counts as asked.
        host.answer = Answer::OverLong;
        ASSERT_EQ(stream.SetPointer(100), 0);
        // The host reports 150 bytes; the stream keeps 50, so the position goes from 100 to 150.
        EXPECT_EQ(stream.Read(buffer.data(), 50), 50u);
        EXPECT_EQ(stream.position(), 150);
        // A short answer is what was read.
        host.answer = Answer::Zero;
        EXPECT_EQ(stream.Read(buffer.data(), 50), 0u);
        EXPECT_EQ(stream.position(), 150);
        EXPECT_EQ(host.closeCalls, 0);
    }
    // Destroying the stream calls the host's close exactly once.
    EXPECT_EQ(host.closeCalls, 1);
    EXPECT_EQ(host.lengthCalls, 1);
}

// A host stream of zero bytes: its length is 0, so only position 0 is accepted, and the one read
// asks the host for 0 bytes.
TEST(ByteStream, EmptyStreamRefusesEveryPositionButZero) {
    HostStream host;
    nerla::CUserStream stream(&kCallbacks, &host);
    uint8_t byte = 0;
    EXPECT_EQ(stream.SetPointer(1), 1);
    EXPECT_EQ(stream.SetPointer(0), 0);
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    ASSERT_EQ(host.asked.size(), 1u);
    EXPECT_EQ(host.asked[0], 0u);
}

// Each refused create leaves the handle error set by freeing handle 0; none of them sets a code of
// its own.
TEST_F(MemoryStream, RefusedWithoutAnErrorCode) {
    const std::vector<uint8_t> bytes = fixtureBytes("audio.wav");
    ASSERT_EQ(Nerla_StreamFree(0), 0);  // leaves NERLA_ERROR_HANDLE
    ASSERT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
    EXPECT_EQ(Nerla_StreamCreateFileMem(nullptr, 100, 0, 0, 0, 1), 0u);
    EXPECT_EQ(Nerla_StreamCreateFileMem(bytes.data(), 0, 0, 0, 0, 1), 0u);
    EXPECT_EQ(Nerla_StreamCreateFileUser(nullptr, nullptr, 0, 0, 1), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// The length is measured on a file channel first, and the memory channel must then match it.
TEST_F(MemoryStream, WaveInMemoryPlaysLikeTheFile) {
    const std::vector<uint8_t> bytes = fixtureBytes("audio.wav");
    ASSERT_FALSE(bytes.empty());
    const NerlaHandle file =
        Nerla_StreamCreateFile(playback::fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(file, 0u);
    const double fileLength = Nerla_ChannelGetLength(file, NERLA_UNIT_MILLISECONDS);
    ASSERT_GT(fileLength, 0.0);
    Nerla_StreamFree(file);

    const NerlaHandle channel =
        Nerla_StreamCreateFileMem(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, 0, 1);
    ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    // Shows that the channel really reads through the memory source and not some other source.
    GstElement* source = memorySource(channel);
    ASSERT_NE(source, nullptr);
    gst_object_unref(source);
    playToEnd(channel, fileLength);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

TEST_F(MemoryStream, ContainerTypeBecomesCaps) {
    struct Case {
        const char* file;
        int32_t container;
        const char* caps;  // null: any
    };
    // The last create argument is the container type: types 1 and 2 fix the source's caps, while
    // types 7 and 0 leave them as ANY.
    const Case cases[] = {
        {"audio.wav", 1, "audio/x-wav"},
        {"audio.mp3", 2, "audio/mpeg, mpegversion=(int)1"},
        {"audio.wav", 7, nullptr},
        {"audio.mp3", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " as " << c.container);
        const std::vector<uint8_t> bytes = fixtureBytes(c.file);
        const NerlaHandle channel = Nerla_StreamCreateFileMem(
            bytes.data(), static_cast<uint32_t>(bytes.size()), 0, 0, 0, c.container);
        ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
        GstElement* source = memorySource(channel);
        ASSERT_NE(source, nullptr);
        GstPad* pad = gst_element_get_static_pad(source, "src");
        // The caps the source pad offers, queried with no filter; both the caps and the pad are
        // unreffed below.
        GstCaps* offered = gst_pad_query_caps(pad, nullptr);
        if (c.caps) {
            GstCaps* expected = gst_caps_from_string(c.caps);
            EXPECT_TRUE(gst_caps_is_equal(offered, expected)) << gst_caps_to_string(offered);
            gst_caps_unref(expected);
        } else {
            EXPECT_TRUE(gst_caps_is_any(offered));
        }
        gst_caps_unref(offered);
        gst_object_unref(pad);
        gst_object_unref(source);
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
    }
}

TEST_F(MemoryStream, UserStreamAnswersPlayToTheEnd) {
    const std::vector<uint8_t> bytes = fixtureBytes("audio.wav");
    const NerlaHandle file =
        Nerla_StreamCreateFile(playback::fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(file, 0u);
    const double fileLength = Nerla_ChannelGetLength(file, NERLA_UNIT_MILLISECONDS);
    Nerla_StreamFree(file);
    // Each answer mode gets a new host stream and a cleared log, so counts never carry over
    // between rounds.
    for (const Answer answer : {Answer::Whole, Answer::Short, Answer::OverLong}) {
        SCOPED_TRACE(static_cast<int>(answer));
        SyncLog::instance().clear();
        HostStream host;
        host.bytes = bytes;
        host.answer = answer;
        const NerlaHandle channel = Nerla_StreamCreateFileUser(&kCallbacks, &host, 0, 0, 1);
        ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
        // Set only after the create returns, so that later host-thread reads count and the open's
        // own reads do not.
        host.opened = true;
        EXPECT_EQ(host.lengthCalls, 1);
        EXPECT_TRUE(host.lengthOnHost);
        playToEnd(channel, fileLength);
        // No read reached the host's thread once the open had returned.
        EXPECT_EQ(host.readsOnHostAfterOpen, 0);
        EXPECT_EQ(host.beyondSeeks, 0u);
        EXPECT_EQ(host.closeCalls, 0);
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
        EXPECT_EQ(host.closeCalls, 1);
        EXPECT_TRUE(host.closeOnHost);  // the thread that freed the channel
        EXPECT_EQ(host.lengthCalls, 1);
    }
}

TEST_F(MemoryStream, FailedOpensCloseOnce) {
    struct Case {
        const char* name;
        size_t length;  // of the WAVE fixture's bytes, 0: none
        Answer answer;
        int mostReads;  // typefinding a byte stream peeks at many places
    };
    const std::vector<uint8_t> wave = fixtureBytes("audio.wav");
    const Case cases[] = {
        {"length 0", 0, Answer::Whole, 0},
        // Nothing below the length: the source gives up instead of asking forever.
        {"zero answers", wave.size(), Answer::Zero, 1},
        {"not a medium", 64, Answer::Whole, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostStream host;
        host.bytes.assign(wave.begin(), wave.begin() + static_cast<long>(c.length));
        // The 64-byte case is overwritten with one repeated byte, so it no longer begins like the
        // WAVE file.
        if (c.length == 64) {
            std::fill(host.bytes.begin(), host.bytes.end(), 0x5a);
        }
        host.answer = c.answer;
        const auto started = std::chrono::steady_clock::now();
        // Container type 7 here, as in the caps test, where it leaves the caps as ANY.
        EXPECT_EQ(Nerla_StreamCreateFileUser(&kCallbacks, &host, 0, 0, 7), 0u);
        EXPECT_NE(Nerla_ErrorGetCode(), NERLA_OK);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
        EXPECT_EQ(host.lengthCalls, 1);
        EXPECT_EQ(host.beyondSeeks, 0u);
        // For the zero-length case mostReads is 0, so no read may happen at all.
        EXPECT_LE(host.reads, c.mostReads);
        EXPECT_TRUE(
            testwait::until([&] { return host.closeCalls.load() >= 1; }, std::chrono::seconds(10)));
        EXPECT_EQ(host.closeCalls, 1);
    }
}

// The demuxer's task waits on the blocked read while holding its stream
// lock; freeing the channel used to stop the elements before the source's
// reads, and hung in about one run of twenty.
TEST_F(MemoryStream, BlockingReadHoldsOnlyItsThread) {
    HostStream host;
    host.bytes = fixtureBytes("audio.wav");
    host.answer = Answer::Blocking;
    const NerlaHandle channel = Nerla_StreamCreateFileUser(&kCallbacks, &host, 0, 0, 1);
    ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
    // blockNow is set only after the open, so only reads made during playback block.
    host.opened = true;
    {
        std::lock_guard guard(host.lock);
        host.blockNow = true;
    }
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    // Waits until a read is parked inside serve, so the free below starts while that read is
    // blocked.
    ASSERT_TRUE(playback::pumpUntil([&] { return host.blocked.load(); }));
    std::atomic<bool> freed{false};
    std::thread freeing([&] {
        Nerla_StreamFree(channel);
        freed = true;
    });
    // Gives the free 20 seconds to finish while the read is still blocked; ended records whether
    // it managed.
    const bool ended = testwait::until([&] { return freed.load(); }, std::chrono::seconds(20));
    {
        // The read is released in either case, so the blocked thread returns and the join below
        // can complete.
        std::lock_guard guard(host.lock);
        host.release = true;
    }
    host.released.notify_all();
    freeing.join();
    EXPECT_TRUE(ended);
    // Close may come after the free's thread ends; it must come exactly once.
    EXPECT_TRUE(
        testwait::until([&] { return host.closeCalls.load() == 1; }, std::chrono::seconds(10)));
    EXPECT_EQ(host.closeCalls, 1);
    EXPECT_EQ(host.readsOnHostAfterOpen, 0);
}

}  // namespace
