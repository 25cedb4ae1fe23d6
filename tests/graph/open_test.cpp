// Opening files and URLs into channels: every fixture, every kind of bad
// input, several channels at once, and freeing.
#include <gio/gio.h>
#include <glib/gstdio.h>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "nerla.h"
#include "wait_until.h"

namespace {

// Longer than any wait of the engine's, also in the slower sanitizer build.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::seconds kNoHang{60};
#else
constexpr std::chrono::seconds kNoHang{15};
#endif

std::string fixture(const char* name) {
    return std::string(NERLA_FIXTURES "/") + name;
}

class Open : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(Nerla_Init(0, 0), 1); }
    void TearDown() override { Nerla_Free(); }
};

GstElement* findByName(NerlaHandle channel, const char* name) {
    auto* pipeline = static_cast<GstBin*>(Nerla_GetGraph(channel));
    return pipeline ? gst_bin_get_by_name(pipeline, name) : nullptr;
}

bool hasElement(NerlaHandle channel, const char* name) {
    GstElement* element = findByName(channel, name);
    if (element) {
        gst_object_unref(element);
    }
    return element != nullptr;
}

std::string lastDetail() {
    const int32_t length = Nerla_ErrorGetDetail(nullptr, 0);
    std::string text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
    EXPECT_EQ(Nerla_ErrorGetDetail(text.data(), static_cast<int32_t>(text.size())), length);
    text.resize(static_cast<size_t>(std::max(length, 0)));
    return text;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST_F(Open, EveryFixtureOpensWithItsStreams) {
    struct Case {
        const char* file;
        bool audio;
        bool video;
    };
    const Case cases[] = {
        {"sbs.mp4", true, true},       {"sbs.mkv", true, true},    {"tb.mp4", true, true},
        {"tb.mkv", true, true},        {"2d.mp4", true, true},     {"2d.mkv", true, true},
        {"audio.mp3", true, false},    {"audio.wav", true, false}, {"video-only.mp4", false, true},
        {"sbs-1080p.mp4", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const NerlaHandle channel =
            Nerla_StreamCreateFile(fixture(c.file).c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
        ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode() << ": " << lastDetail();
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
        auto* pipeline = static_cast<GstElement*>(Nerla_GetGraph(channel));
        ASSERT_TRUE(GST_IS_PIPELINE(pipeline));
        GstState state = GST_STATE_VOID_PENDING;
        // Prerolled when the export returns.
        EXPECT_EQ(gst_element_get_state(pipeline, &state, nullptr, 0), GST_STATE_CHANGE_SUCCESS);
        EXPECT_EQ(state, GST_STATE_PAUSED);
        // Audio goes through the processor; without audio the processor leaves.
        EXPECT_EQ(hasElement(channel, "Nerla Audio Processor"), c.audio);
        EXPECT_EQ(hasElement(channel, "Audio Renderer"), c.audio);
        // A layout pattern: video goes to the stereoscopic renderer.
        EXPECT_EQ(hasElement(channel, "Nerla Video Renderer"), c.video);
        EXPECT_EQ(Nerla_StreamFree(channel), 1);
    }
}

TEST_F(Open, DecodedFramesShowBothEyes) {
    // The left eye of the side-by-side clip is red, the right eye blue. Without
    // a display the graph's own sink (no layout pattern) keeps the last frame.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("sbs.mp4").c_str(), 0, 0, 0);
    if (!display.empty()) {
        setenv("DISPLAY", display.c_str(), 1);
    }
    ASSERT_NE(channel, 0u);
    GstElement* output = findByName(channel, "Video Renderer");
    ASSERT_NE(output, nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(output), "Video Output");
    ASSERT_NE(sink, nullptr);
    GstSample* sample = nullptr;
    g_object_get(sink, "last-sample", &sample, nullptr);
    ASSERT_NE(sample, nullptr);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    ASSERT_TRUE(gst_buffer_map(buffer, &map, GST_MAP_READ));
    // I420: the V plane follows Y (640x240) and U (320x120).
    const guint8* v = map.data + 640 * 240 + 320 * 120;
    const int leftV = v[60 * 320 + 10];
    const int rightV = v[60 * 320 + 310];
    EXPECT_GT(leftV, 160);  // red: high Cr
    EXPECT_LT(rightV, 128);
    gst_buffer_unmap(buffer, &map);
    gst_sample_unref(sample);
    gst_object_unref(sink);
    gst_object_unref(output);
    Nerla_StreamFree(channel);
}

// A damaged file is refused by the error its demuxer posts, not by the end
// of the open's 10-s limit, every time: parsebin drops the errors of an
// element it is still plugging, and a demuxer reading in pull mode posts its
// error there in about one open in three once the process has opened files.
TEST_F(Open, DamagedFilesAreRefusedByTheirErrorEveryTime) {
    constexpr std::chrono::seconds kWellInsideTheLimit{5};
    const NerlaHandle good = Nerla_StreamCreateFile(fixture("sbs.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(good, 0u);
    Nerla_StreamFree(good);
    for (int round = 0; round < 12; ++round) {
        for (const char* name : {"truncated.mp4", "cut-2pc.mkv"}) {
            SCOPED_TRACE(testing::Message() << name << " round " << round);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(Nerla_StreamCreateFile(fixture(name).c_str(), 0, 0, 0), 0u);
            EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
            EXPECT_LT(std::chrono::steady_clock::now() - start, kWellInsideTheLimit);
        }
    }
}

TEST_F(Open, BadInputGivesItsCodeAndNoChannel) {
    const std::string directory = NERLA_FIXTURES;
    struct Case {
        std::string path;
        int code;
    };
    const Case cases[] = {
        {fixture("missing.mp4"), NERLA_ERROR_FORMAT},
        {directory, NERLA_ERROR_FORMAT},
        {fixture("not-media.mp4"), NERLA_ERROR_FORMAT},
        {fixture("truncated.mp4"), NERLA_ERROR_FORMAT},
        {fixture("cut-header.mkv"), NERLA_ERROR_FORMAT},
        {fixture("cut-2pc.mkv"), NERLA_ERROR_FORMAT},
        {"", NERLA_ERROR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Nerla_StreamCreateFile(c.path.c_str(), 0, 0, 0), 0u);
        EXPECT_EQ(Nerla_ErrorGetCode(), c.code);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
    }
    // An unreachable URL and one that is not a URL.
    EXPECT_EQ(Nerla_StreamCreateURL("http://127.0.0.1:9/clip.mp4", 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    EXPECT_EQ(Nerla_StreamCreateURL("no url at all", 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    // A null path fails and leaves the code as it was.
    EXPECT_EQ(Nerla_StreamCreateFile(nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    EXPECT_EQ(Nerla_StreamCreateURL(nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    // Nothing was registered.
    const NerlaHandle good = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(good, 0u);
    EXPECT_EQ(Nerla_StreamFree(good), 1);
}

TEST_F(Open, EveryCodeHasItsText) {
    const int32_t codes[] = {NERLA_OK,
                             NERLA_ERROR_HANDLE,
                             NERLA_ERROR_DEVICE,
                             NERLA_ERROR_INIT,
                             NERLA_ERROR_POSITION,
                             NERLA_ERROR_GRAPH,
                             NERLA_ERROR_NOAUDIO,
                             NERLA_ERROR_NOVIDEO,
                             NERLA_ERROR_MEMORY,
                             NERLA_ERROR_ILLPARAM,
                             NERLA_ERROR_COM,
                             NERLA_ERROR_FORMAT};
    const std::string unknown = Nerla_ErrorGetText(6);
    std::vector<std::string> seen;
    for (int32_t code : codes) {
        SCOPED_TRACE(code);
        ASSERT_NE(Nerla_ErrorGetText(code), nullptr);
        const std::string text = Nerla_ErrorGetText(code);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text, unknown);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << "shared: " << text;
        seen.push_back(text);
    }
    // The codes the engine never sets.
    for (int32_t code : {6, 10, 12, 14, 15, -1, 17, 1000}) {
        ASSERT_NE(Nerla_ErrorGetText(code), nullptr);
        EXPECT_EQ(Nerla_ErrorGetText(code), unknown) << code;
    }
}

// One code for all of them, and a detail that tells them apart.
TEST_F(Open, FailedOpensTellWhyInTheDetail) {
    gchar* textPath = nullptr;
    const gint handle = g_file_open_tmp("nerla-text-XXXXXX.mp4", &textPath, nullptr);
    ASSERT_GE(handle, 0);
    const std::string lines(4096, 'x');
    ASSERT_EQ(write(handle, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    close(handle);
    struct Case {
        const char* what;
        bool url;
        std::string where;
        std::vector<const char*> words;  // one of them, in lower case
    };
    const Case cases[] = {
        {"missing file", false, fixture("missing.mp4"), {"not exist", "not found"}},
        {"text file", false, textPath, {"text file", "type of stream"}},
        {"unreachable URL", true, "http://127.0.0.1:9/clip.mp4", {"http", "connect"}},
    };
    std::vector<std::string> details;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NerlaHandle channel = c.url ? Nerla_StreamCreateURL(c.where.c_str(), 0, 0, 0)
                                          : Nerla_StreamCreateFile(c.where.c_str(), 0, 0, 0);
        EXPECT_EQ(channel, 0u);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
        const std::string detail = lastDetail();
        EXPECT_TRUE(std::any_of(
            c.words.begin(), c.words.end(),
            [&](const char* word) { return lowered(detail).find(word) != std::string::npos; }))
            << "detail: " << detail;
        EXPECT_EQ(std::count(details.begin(), details.end(), detail), 0) << detail;
        details.push_back(detail);
    }
    g_unlink(textPath);
    g_free(textPath);

    // Cut to the buffer and terminated; the length is the whole detail's.
    const int32_t length = Nerla_ErrorGetDetail(nullptr, 0);
    ASSERT_GT(length, 4);
    char small[5] = {'#', '#', '#', '#', '#'};
    EXPECT_EQ(Nerla_ErrorGetDetail(small, sizeof small), length);
    EXPECT_EQ(std::string(small), details.back().substr(0, 4));
    // A call that sets the code again takes the detail away.
    const NerlaHandle good = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
    ASSERT_NE(good, 0u);
    EXPECT_EQ(Nerla_ErrorGetDetail(small, sizeof small), 0);
    EXPECT_EQ(small[0], '\0');
    Nerla_StreamFree(good);
}

// Reading a FIFO waits for a writer, for ever when none comes: the open
// would hold the host's thread past every limit. Refused at once instead.
TEST_F(Open, PipesAreRefusedWithoutWaitingForAWriter) {
    gchar* folder = g_dir_make_tmp("nerla-fifo-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    const std::string fifo = std::string(folder) + "/film.mp4";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Nerla_StreamCreateFile(fifo.c_str(), 0, 0, 0), 0u);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    EXPECT_NE(lowered(lastDetail()).find("pipe"), std::string::npos) << lastDetail();
    // Into an open channel, the same.
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(Nerla_ChannelAddFile(channel, fifo.c_str(), 0), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
    Nerla_StreamFree(channel);

    g_unlink(fifo.c_str());
    g_rmdir(folder);
    g_free(folder);
}

TEST_F(Open, Utf16PathOpensTheSameFile) {
    const std::string path = fixture("audio.wav");
    const std::u16string wide(path.begin(), path.end());
    const NerlaHandle channel = Nerla_StreamCreateFile(wide.c_str(), 0, 0, NERLA_FLAG_UNICODE);
    ASSERT_NE(channel, 0u);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
    // The same bytes read as ANSI are not the path.
    EXPECT_EQ(Nerla_StreamCreateFile(wide.c_str(), 0, 0, 0), 0u);
}

TEST_F(Open, ChannelsAreIndependent) {
    const NerlaHandle a = Nerla_StreamCreateFile(fixture("sbs.mp4").c_str(), 0, 0, 0);
    const NerlaHandle b = Nerla_StreamCreateFile(fixture("tb.mkv").c_str(), 0, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(Nerla_GetGraph(a), Nerla_GetGraph(b));
    EXPECT_EQ(Nerla_StreamFree(a), 1);
    EXPECT_NE(Nerla_GetGraph(b), nullptr);  // the other one lives on
    EXPECT_EQ(Nerla_StreamFree(b), 1);
}

TEST_F(Open, FreeDestroysLiveChannels) {
    const NerlaHandle a = Nerla_StreamCreateFile(fixture("sbs.mkv").c_str(), 0, 0, 0);
    const NerlaHandle b = Nerla_StreamCreateFile(fixture("audio.mp3").c_str(), 0, 0, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    auto* pipeline = static_cast<GstObject*>(Nerla_GetGraph(a));
    gst_object_ref(pipeline);
    EXPECT_EQ(Nerla_Free(), 1);
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(pipeline), 1);  // the channel let go
    gst_object_unref(pipeline);
    ASSERT_EQ(Nerla_Init(0, 0), 1);
    EXPECT_EQ(Nerla_GetGraph(a), nullptr);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_HANDLE);
}

// The elements of `graph` and its bins that `factory` made; the graph keeps
// them alive.
std::vector<GstElement*> elementsMadeBy(GstElement* graph, const char* factory) {
    std::vector<GstElement*> found;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(graph));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* made = gst_element_get_factory(element);
        if (made && g_strcmp0(GST_OBJECT_NAME(made), factory) == 0) {
            found.push_back(element);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

TEST_F(Open, AddFileRendersIntoTheSameGraph) {
    const NerlaHandle channel = Nerla_StreamCreateFile(fixture("video-only.mp4").c_str(), 0, 0, 0);
    ASSERT_NE(channel, 0u);
    NerlaChannelInfo info{};
    // Information answers 1 only with both picture and sound.
    EXPECT_EQ(Nerla_ChannelGetInfo(channel, &info), 0);
    EXPECT_EQ(info.audioChannels, 0);
    EXPECT_EQ(info.videoWidth, 320);
    Nerla_GetGraph(0);  // code HANDLE before the call
    EXPECT_EQ(Nerla_ChannelAddFile(channel, fixture("audio.wav").c_str(), 0), 1);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_OK);
    // The added file is a second source of the same graph, and its sound
    // was parsed there.
    auto* graph = static_cast<GstElement*>(Nerla_GetGraph(channel));
    ASSERT_NE(graph, nullptr);
    gchar* addedUri = gst_filename_to_uri(fixture("audio.wav").c_str(), nullptr);
    std::vector<std::string> sources;
    for (GstElement* decoder : elementsMadeBy(graph, "urisourcebin")) {
        gchar* uri = nullptr;
        g_object_get(decoder, "uri", &uri, nullptr);
        sources.emplace_back(uri ? uri : "");
        g_free(uri);
    }
    EXPECT_EQ(sources.size(), 2u);
    EXPECT_NE(std::find(sources.begin(), sources.end(), addedUri), sources.end());
    g_free(addedUri);
    EXPECT_EQ(elementsMadeBy(graph, "wavparse").size(), 1u);
    EXPECT_EQ(Nerla_ChannelAddFile(channel, fixture("not-media.mp4").c_str(), 0), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
    EXPECT_EQ(Nerla_StreamFree(channel), 1);
}

// A one-file HTTP server on a free loopback port, answering a few requests.
class LoopbackHttp {
  public:
    explicit LoopbackHttp(const std::string& path) {
        EXPECT_TRUE(g_file_get_contents(path.c_str(), &contents_, &length_, nullptr));
        // A plain listener: a socket service would also accept on the main
        // context the tests iterate, and spin there once closed.
        listener_ = g_socket_listener_new();
        port_ = g_socket_listener_add_any_inet_port(listener_, nullptr, nullptr);
        EXPECT_NE(port_, 0);
        server_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttp() {
        g_cancellable_cancel(stop_);
        server_.join();
        g_socket_listener_close(listener_);
        g_object_unref(listener_);
        g_object_unref(stop_);
        g_free(contents_);
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    std::string url(const char* name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }

  private:
    void serve() {
        for (int i = 0; i < 4; ++i) {
            GSocketConnection* connection =
                g_socket_listener_accept(listener_, nullptr, stop_, nullptr);
            if (!connection) {
                return;
            }
            GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
            char request[4096] = {};
            g_input_stream_read(in, request, sizeof request - 1, nullptr, nullptr);
            const std::string header =
                "HTTP/1.0 200 OK\r\nContent-Type: video/x-matroska\r\n"
                "Content-Length: " +
                std::to_string(length_) + "\r\nConnection: close\r\n\r\n";
            GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
            g_output_stream_write_all(out, header.data(), header.size(), nullptr, nullptr, nullptr);
            g_output_stream_write_all(out, contents_, length_, nullptr, nullptr, nullptr);
            g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
            g_object_unref(connection);
            if (std::string(request).find("Range: bytes=0-") != std::string::npos ||
                std::string(request).find("Range") == std::string::npos) {
                break;
            }
        }
    }

    gchar* contents_ = nullptr;
    gsize length_ = 0;
    GSocketListener* listener_ = nullptr;
    GCancellable* stop_ = g_cancellable_new();
    guint16 port_ = 0;
    std::thread server_;
};

TEST_F(Open, UrlOverLoopbackHttp) {
    const LoopbackHttp server(fixture("sbs.mkv"));
    const NerlaHandle channel =
        Nerla_StreamCreateURL(server.url("sbs.mkv").c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
    EXPECT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
    EXPECT_TRUE(hasElement(channel, "Nerla Video Renderer"));
    Nerla_StreamFree(channel);
}

// A server that serves no byte ranges: a seek is refused with the position
// error at once, and the medium plays on (a range request would have taken
// the stream down).
TEST_F(Open, SeekWithoutByteRangesIsRefusedAndPlaysOn) {
    const LoopbackHttp server(fixture("sbs.mkv"));
    const NerlaHandle channel =
        Nerla_StreamCreateURL(server.url("sbs.mkv").c_str(), 0, 0, NERLA_FLAG_SIDE_BY_SIDE);
    ASSERT_NE(channel, 0u) << "error " << Nerla_ErrorGetCode();
    ASSERT_EQ(Nerla_ChannelPlay(channel), 1);
    const auto positionReaches = [channel](double seconds) {
        return testwait::until([&] {
            return Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS) >= seconds * 1000;
        });
    };
    ASSERT_TRUE(positionReaches(0.3));
    EXPECT_EQ(Nerla_ChannelSetPosition(channel, 2, NERLA_UNIT_SECONDS), 0);
    EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_POSITION);
    // A rate is a seek too: refused without harm.
    EXPECT_EQ(Nerla_ChannelSetAttribute(channel, NERLA_ATTRIB_RATE, 2.0f), 1);
    EXPECT_EQ(Nerla_ChannelGetAttribute(channel, NERLA_ATTRIB_RATE), 1.0f);
    EXPECT_TRUE(positionReaches(1.5))
        << "stuck at " << Nerla_ChannelGetPosition(channel, NERLA_UNIT_MILLISECONDS);
    EXPECT_EQ(Nerla_ChannelGetState(channel), NERLA_STATE_PLAYING);
    Nerla_StreamFree(channel);
}

// A cut file over the network is refused as fast as the same file on disk,
// not by the end of the URL's 30-s limit.
TEST_F(Open, CutFileOverLoopbackHttpIsRefusedAtOnce) {
    constexpr std::chrono::seconds kWellInsideTheLimit{5};
    for (const char* name : {"cut-header.mkv", "cut-2pc.mkv"}) {
        SCOPED_TRACE(name);
        const LoopbackHttp server(fixture(name));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Nerla_StreamCreateURL(server.url(name).c_str(), 0, 0, 0), 0u);
        EXPECT_EQ(Nerla_ErrorGetCode(), NERLA_ERROR_FORMAT);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kWellInsideTheLimit);
    }
}

TEST_F(Open, RepeatedCreateAndFree) {
    // Leaks show in the sanitizer build.
    for (int i = 0; i < 200; ++i) {
        const NerlaHandle channel = Nerla_StreamCreateFile(fixture("audio.wav").c_str(), 0, 0, 0);
        ASSERT_NE(channel, 0u) << "cycle " << i;
        ASSERT_EQ(Nerla_StreamFree(channel), 1);
    }
}

}  // namespace
