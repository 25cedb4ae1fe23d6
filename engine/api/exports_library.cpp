// Library start and stop, configuration, version and last-error code.
#include <algorithm>
#include <cstring>
#include <string>
#include "api/export_guard.h"

#include "audio/slide_registry.h"
#include "codec/decoders.h"
#include "frame/error_detail.h"
#include "frame/library.h"
#include "frame/plugin_registry.h"
#include "graph/channel_list.h"
#include "nerla.h"
#include "video/mixer/mixing_shared.h"

using nerla::guarded;
using nerla::Library;

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_Init(NerlaWindow win, int32_t /*reserved*/) {
    return guarded(0, [&] {
        if (!Library::instance().init(win)) {
            return 0;
        }
        // Ranked before a host prefers other decoders around them, and
        // their library loaded while the host goes on starting.
        nerla::registerDecoders();
        nerla::loadDecodersAhead();
        return 1;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_Free(void) {
    return guarded(0, [] {
        // Made before the slide registry, so it outlives the slides' ticks
        // that look channels up.
        nerla::ChannelList& channels = nerla::ChannelList::instance();
        // No slide ticks into what goes now.
        nerla::SlideRegistry::instance().endAll();
        if (Library::instance().initialised()) {
            channels.destroyAll();
        }
        // The mixer outlives its layers' channels only until here.
        if (Library::instance().initialised()) {
            nerla::MixingShared::instance().release();
        }
        const bool stopped = Library::instance().free();
        // Plug-ins load without Nerla_Init, so they are unloaded either way.
        nerla::PluginRegistry::destroy();
        return stopped ? 1 : 0;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_GetVersion(void) {
    return NERLA_VERSION;
}

NERLA_API int32_t NERLA_CALL Nerla_ErrorGetCode(void) {
    return nerla::errorCode();
}

NERLA_API const char* NERLA_CALL Nerla_ErrorGetText(int32_t code) {
    return nerla::errorText(code);
}

NERLA_API int32_t NERLA_CALL Nerla_ErrorGetDetail(char* buffer, int32_t size) {
    return guarded(0, [&] {
        const std::string detail = nerla::errorDetail();
        if (buffer && size > 0) {
            const size_t copied = std::min(detail.size(), static_cast<size_t>(size) - 1);
            std::memcpy(buffer, detail.data(), copied);
            buffer[copied] = '\0';
        }
        return static_cast<int32_t>(detail.size());
    });
}

NERLA_API intptr_t NERLA_CALL Nerla_SetConfig(uint32_t option, intptr_t value) {
    return Library::instance().setConfig(option, value);
}

NERLA_API intptr_t NERLA_CALL Nerla_GetConfig(uint32_t option) {
    return Library::instance().config(option);
}

}  // extern "C"
