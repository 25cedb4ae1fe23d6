/*
 * Keeps the process-wide library state in one Library object created on first use: the started
 * flag, the configuration values as atomics, the custom renderer record under its own lock, and
 * the last error code with its detail text. The code is atomic, so errorCode reads it without
 * locking, while each setError writes the code and the text together under the detail lock. init
 * starts GStreamer and records the default window, and free only clears the started flag.
 */
#include "frame/library.h"

#include <mutex>
#include <string>

#include "frame/error_detail.h"
#include "frame/log.h"
#include "frame/sample_convert.h"
#include "frame/x11_display.h"
#include "frame/x11_error_trap.h"

#define GST_CAT_DEFAULT nerla_frame_debug

namespace nerla {
namespace {

// Read without a lock by errorCode; written only inside setError under the detail lock.
std::atomic<int32_t> lastError{NERLA_OK};

// The detail travels with the code: both change under this lock.
struct ErrorDetail {
    std::mutex lock;
    std::string text;
};

// A function-local static, so the mutex and the string are built on first use.
ErrorDetail& lastDetail() {
    static ErrorDetail detail;
    return detail;
}

constexpr uint32_t kVideoRenderer = NERLA_CONFIG_VIDEO_RENDERER;
constexpr uint32_t kDefaultWindow = NERLA_CONFIG_DEFAULT_WINDOW;
constexpr uint32_t kMixerStreams = NERLA_CONFIG_MIXER_STREAMS;
constexpr uint32_t kAudioRenderer = NERLA_CONFIG_AUDIO_RENDERER;
constexpr uint32_t kFloatDsp = NERLA_CONFIG_FLOAT_DSP;

}  // namespace

void Library::setCustomRenderer(std::optional<CustomRendererData> data) {
    std::lock_guard guard(customLock_);
    custom_ = data;
}

// Returns a copy taken under the lock, so a caller never sees a record half replaced.
std::optional<CustomRendererData> Library::customRenderer() const {
    std::lock_guard guard(customLock_);
    return custom_;
}

int32_t errorCode() {
    return lastError.load();
}
void setError(int32_t code) {
    ErrorDetail& detail = lastDetail();
    std::lock_guard guard(detail.lock);
    lastError.store(code);
    detail.text.clear();
}

void setError(int32_t code, std::string_view text) {
    ErrorDetail& detail = lastDetail();
    std::lock_guard guard(detail.lock);
    lastError.store(code);
    detail.text.assign(text);
}

std::string errorDetail() {
    ErrorDetail& detail = lastDetail();
    std::lock_guard guard(detail.lock);
    return detail.text;
}

const char* errorText(int32_t code) {
    switch (code) {
        case NERLA_OK:
            return "no error";
        case NERLA_ERROR_HANDLE:
            return "the handle names no live channel or loaded plug-in";
        case NERLA_ERROR_DEVICE:
            return "a device or the channel's seeking is not available";
        case NERLA_ERROR_INIT:
            return "the library is not started (Nerla_Init)";
        case NERLA_ERROR_POSITION:
            return "the position cannot be set or read in this unit";
        case NERLA_ERROR_GRAPH:
            return "the channel's pipeline cannot be made";
        case NERLA_ERROR_NOAUDIO:
            return "the channel has no sound";
        case NERLA_ERROR_NOVIDEO:
            return "the channel has no picture";
        case NERLA_ERROR_MEMORY:
            return "out of memory";
        case NERLA_ERROR_ILLPARAM:
            return "an argument is not one of the accepted values";
        case NERLA_ERROR_COM:
            return "GStreamer cannot start";
        case NERLA_ERROR_FORMAT:
            return "the medium cannot be opened or played";
        // Covers every code not listed, so the result is never null.
        default:
            return "unknown error code";
    }
}

Library& Library::instance() {
    static Library library;
    return library;
}

bool Library::init(NerlaWindow window) {
    // An already started library returns at once, without updating the default window.
    if (initialised_.load()) {
        return true;
    }
    // Before the engine's first Xlib call; X errors never end the host.
    X11ErrorTrap::install();
    if (ensureGstreamer()) {
        setError(NERLA_OK);
        // The conversion routine is chosen on each successful start, before the started flag
        // becomes visible to other threads.
        selectConversionRoutine(detectConversionRoutine());
        initialised_.store(true);
        GST_INFO("started, conversion routine %d", static_cast<int>(selectedConversionRoutine()));
    } else {
        setError(NERLA_ERROR_COM);
    }
    // Stored whether or not the start succeeded; a null window falls back to the X display's
    // active window.
    defaultWindow_.store(window ? window : X11Display::activeWindow());
    return initialised_.load();
}

bool Library::free() {
    if (!initialised_.load()) {
        setError(NERLA_ERROR_INIT);
        return false;
    }
    // Only the flag is cleared, so a later init runs the start-up steps again.
    initialised_.store(false);
    setError(NERLA_OK);
    GST_INFO("stopped");
    return true;
}

intptr_t Library::setConfig(uint32_t option, intptr_t value) {
    switch (option) {
        case kVideoRenderer:
            // Renderer numbers outside 1 to 7 are stored as 1, so a value of 9 stores 1 while the
            // call returns 9.
            videoRenderer_.store(value >= 1 && value <= 7 ? static_cast<int32_t>(value) : 1);
            return value;
        case kDefaultWindow:
            defaultWindow_.store(static_cast<uintptr_t>(value));
            return option;
        case kMixerStreams:
            mixerStreams_.store(static_cast<int32_t>(value));
            return value;
        case kAudioRenderer:
            audioRenderer_.store(static_cast<int32_t>(value));
            return value;
        case kFloatDsp:
            // Any non-zero value is stored as 1.
            floatDsp_.store(value != 0 ? 1 : 0);
            return option;
        default:
            return option;
    }
}

intptr_t Library::config(uint32_t option) const {
    switch (option) {
        case kVideoRenderer:
            return videoRenderer_.load();
        case kDefaultWindow:
            return static_cast<intptr_t>(defaultWindow_.load());
        case kMixerStreams:
            return mixerStreams_.load();
        case kAudioRenderer:
            return audioRenderer_.load();
        case kFloatDsp:
            return floatDsp_.load();
        // Unknown options read as 0.
        default:
            return 0;
    }
}

}  // namespace nerla
