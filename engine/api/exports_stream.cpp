// Creating and freeing channels for files, URLs, memory and user streams.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/channel_open.h"
#include "api/export_guard.h"
#include "frame/library.h"
#include "frame/text.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "graph/mem_stream.h"
#include "graph/user_stream.h"
#include "nerla.h"

using nerla::guarded;
using nerla::IDirectShow;

namespace {

// The stream is made only once the library is known to be running, on this
// thread; a channel that does not open destroys it.
NerlaHandle createFromStream(const std::function<std::unique_ptr<nerla::CAsyncStream>()>& make,
                             NerlaWindow win, uint32_t flags, int32_t container) {
    nerla::Library& library = nerla::Library::instance();
    // This check comes before make is called, so no stream object is built for a library that is
    // not running.
    if (!library.initialised()) {
        nerla::setError(NERLA_ERROR_INIT);
        return 0;
    }
    // A null window means the library's default, used both before opening and when binding
    // afterwards.
    const NerlaWindow window = win ? win : library.defaultWindow();
    auto channel = std::make_unique<IDirectShow>(flags);
    channel->setTargetWindow(window);
    // make runs here, and OpenStream receives the new stream. On failure, the channel is destroyed
    // with its unique_ptr and 0 is returned without a new error code.
    if (!channel->OpenStream(make(), container)) {
        return 0;
    }
    // The video window is bound only after a successful open, and with no second argument.
    channel->bindVideoWindow(window, nullptr);
    nerla::setError(NERLA_OK);
    // NERLA_OK is set before the list takes ownership, and the handle from add is the result.
    return nerla::ChannelList::instance().add(std::move(channel));
}

}  // namespace

extern "C" {

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateFile(const void* path, int32_t /*reserved*/,
                                                        NerlaWindow win, uint32_t flags) {
    // File and URL creation both go through openChannel, with a factory that builds the channel
    // with the caller's flags. They differ only in the source kind.
    return guarded(0u, [&] {
        return nerla::openChannel(path, win, flags, nerla::OpenSource::File,
                                  [&] { return std::make_unique<IDirectShow>(flags); });
    });
}

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateURL(const void* url, int32_t /*reserved*/,
                                                       NerlaWindow win, uint32_t flags) {
    return guarded(0u, [&] {
        return nerla::openChannel(url, win, flags, nerla::OpenSource::Url,
                                  [&] { return std::make_unique<IDirectShow>(flags); });
    });
}

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateFileMem(const void* data, uint32_t sizeLow,
                                                           uint32_t sizeHigh, NerlaWindow win,
                                                           uint32_t flags, int32_t container) {
    return guarded(0u, [&]() -> NerlaHandle {
        // The two halves form a 64-bit size. For example, sizeHigh 1 and sizeLow 0 give
        // 4,294,967,296 bytes.
        const uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
        // Sizes above INT64_MAX are refused so the cast to the stream's signed size stays exact.
        if (!data || size == 0 || size > static_cast<uint64_t>(INT64_MAX)) {
            return 0;  // no error code
        }
        return createFromStream(
            [&] { return std::make_unique<nerla::CMemStream>(data, static_cast<int64_t>(size)); },
            win, flags, container);
    });
}

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateFileUser(const NerlaUserFileCallbacks* callbacks,
                                                            void* user, NerlaWindow win,
                                                            uint32_t flags, int32_t container) {
    return guarded(0u, [&]() -> NerlaHandle {
        // A null callback table refuses before the library check, so no NERLA_ERROR_INIT is set
        // for it.
        if (!callbacks) {
            return 0;  // no error code
        }
        return createFromStream(
            [&] { return std::make_unique<nerla::CUserStream>(callbacks, user); }, win, flags,
            container);
    });
}

NERLA_API int32_t NERLA_CALL Nerla_StreamFree(NerlaHandle channel) {
    return guarded(0, [&] {
        // Destroyed before the return, unless this thread is inside a call on it.
        return nerla::ChannelList::instance().remove(channel) ? 1 : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_ChannelAddFile(NerlaHandle channel, const void* path,
                                                  uint32_t encoding) {
    return guarded(0, [&] {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        // A null path answers 0 without an error code. Only a path that cannot be read sets
        // NERLA_ERROR_FORMAT.
        if (!target || !path) {
            return 0;
        }
        const auto text = nerla::readText(path, nerla::encodingFromSignForm(encoding));
        if (!text) {
            nerla::setError(NERLA_ERROR_FORMAT);
            return 0;
        }
        // AddFile's success becomes 1 or 0.
        return target->AddFile(*text) ? 1 : 0;
    });
}

NERLA_API void* NERLA_CALL Nerla_GetGraph(NerlaHandle channel) {
    return guarded<void*>(nullptr, [&]() -> void* {
        const nerla::ChannelUse target = nerla::ChannelList::instance().use(channel);
        // Null for an unknown handle, and null too when the channel has no graph.
        return target ? target->GetGraph() : nullptr;
    });
}

}  // extern "C"
