/*
 * Loads libavcodec and libavutil at run time, by the major versions the engine was built against.
 * It binds the functions the decoders use into one Libav table that is shared across the process.
 * libav() loads once under call_once and sends libav's log to a GStreamer category. Every later
 * call returns the same pointer, or null if loading failed. loadLibavAhead runs that same load on
 * a background thread, so a later libav() call waits for it or finds it done.
 */
#include "codec/libav.h"

#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "frame/log.h"
#include "frame/shared_library.h"

GST_DEBUG_CATEGORY(nerla_libav_debug);
#define GST_CAT_DEFAULT nerla_libav_debug

namespace nerla {
namespace {

// Two levels, so the version macro expands before # turns it into a string, giving
// "libavcodec.so." followed by the major number.
#define NERLA_STRINGIFY2(x) #x
#define NERLA_STRINGIFY(x) NERLA_STRINGIFY2(x)
constexpr const char* kCodecLibrary = "libavcodec.so." NERLA_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kUtilLibrary = "libavutil.so." NERLA_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);

// Logs the missing symbol by name and leaves a null in the table slot.
template <typename Function>
bool bind(const SharedLibrary& library, const char* name, Function& into) {
    into = reinterpret_cast<Function>(library.symbol(name));
    if (!into) {
        GST_ERROR("%s has no %s", library.path().c_str(), name);
    }
    return into != nullptr;
}

// libav's messages go to the debug log instead of standard error.
void logToGstreamer(void* object, int level, const char* format, va_list arguments) {
    // Lower libav levels are more severe, so info, verbose and debug messages are dropped here.
    // Errors and worse become GStreamer warnings, and warnings become info.
    static const Libav* const api = libav();
    if (level > AV_LOG_WARNING || !api) {
        return;
    }
    char line[512];
    int prefix = 1;
    // Lines longer than the buffer are cut to fit; g_strchomp strips the trailing newline.
    api->av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
    GST_CAT_LEVEL_LOG(nerla_libav_debug, level <= AV_LOG_ERROR ? GST_LEVEL_WARNING : GST_LEVEL_INFO,
                      nullptr, "%s", g_strchomp(line));
}

// The libraries stay open as long as the table's function pointers exist.
struct Loaded {
    std::shared_ptr<SharedLibrary> codec;
    std::shared_ptr<SharedLibrary> util;
    Libav api{};
};

std::unique_ptr<Loaded> load() {
    auto loaded = std::make_unique<Loaded>();
    loaded->codec = SharedLibrary::open(kCodecLibrary, true);
    loaded->util = SharedLibrary::open(kUtilLibrary, true);
    if (!loaded->codec || !loaded->util) {
        GST_ERROR("cannot load %s and %s", kCodecLibrary, kUtilLibrary);
        return nullptr;
    }
    const SharedLibrary& c = *loaded->codec;
    const SharedLibrary& u = *loaded->util;
    Libav& a = loaded->api;
    // The && chain stops at the first missing symbol, so only that one is logged, and any missing
    // symbol fails the whole load.
    const bool complete =
        bind(c, "avcodec_find_decoder", a.avcodec_find_decoder) &&
        bind(c, "avcodec_alloc_context3", a.avcodec_alloc_context3) &&
        bind(c, "avcodec_open2", a.avcodec_open2) &&
        bind(c, "avcodec_free_context", a.avcodec_free_context) &&
        bind(c, "avcodec_send_packet", a.avcodec_send_packet) &&
        bind(c, "avcodec_receive_frame", a.avcodec_receive_frame) &&
        bind(c, "avcodec_flush_buffers", a.avcodec_flush_buffers) &&
        bind(c, "av_packet_alloc", a.av_packet_alloc) &&
        bind(c, "av_packet_free", a.av_packet_free) &&
        bind(c, "av_packet_unref", a.av_packet_unref) &&
        bind(u, "av_frame_alloc", a.av_frame_alloc) && bind(u, "av_frame_free", a.av_frame_free) &&
        bind(u, "av_frame_unref", a.av_frame_unref) && bind(u, "av_buffer_ref", a.av_buffer_ref) &&
        bind(u, "av_buffer_unref", a.av_buffer_unref) && bind(u, "av_mallocz", a.av_mallocz) &&
        bind(u, "av_strerror", a.av_strerror) &&
        bind(u, "av_get_bytes_per_sample", a.av_get_bytes_per_sample) &&
        bind(u, "av_sample_fmt_is_planar", a.av_sample_fmt_is_planar) &&
        bind(u, "av_log_set_callback", a.av_log_set_callback) &&
        bind(u, "av_log_format_line2", a.av_log_format_line2);
    if (!complete) {
        return nullptr;
    }
    GST_INFO("loaded %s and %s", kCodecLibrary, kUtilLibrary);
    return loaded;
}

}  // namespace

const Libav* libav() {
    static std::once_flag once;
    // Kept for the process's life: decoders on other threads may still use
    // it while the process ends.
    static Loaded* loaded = nullptr;
    std::call_once(once, [] {
        GST_DEBUG_CATEGORY_INIT(nerla_libav_debug, "nerlalibav", 0, "Nerla's libav decoders");
        // A failed load stays null: call_once does not run again, so later calls never retry.
        loaded = load().release();
        if (loaded) {
            loaded->api.av_log_set_callback(&logToGstreamer);
        }
    });
    return loaded ? &loaded->api : nullptr;
}

void loadLibavAhead() {
    struct Ahead {
        std::thread thread;
        // At static destruction the process waits for a load still in progress rather than ending
        // under it.
        ~Ahead() {
            if (thread.joinable()) {
                thread.join();
            }
        }
    };
    static std::once_flag once;
    static Ahead ahead;
    // Only the first call starts a thread; later calls do nothing.
    std::call_once(once, [] {
        try {
            ahead.thread = std::thread([] { libav(); });
        } catch (const std::system_error&) {
            // No thread: the first stream loads it.
        }
    });
}

}  // namespace nerla
