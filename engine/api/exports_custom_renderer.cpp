// The custom video renderer: the host's frame callbacks for new channels.
#include <memory>
#include <optional>
#include <string>

#include "api/export_guard.h"
#include "frame/custom_renderer_data.h"
#include "frame/library.h"
#include "frame/text.h"
#include "graph/channel_list.h"
#include "graph/direct_show.h"
#include "nerla.h"

using nerla::guarded;
using nerla::Library;

extern "C" {

NERLA_API int32_t NERLA_CALL Nerla_SetCustomVRendData(const NerlaCustomRendererCallbacks* callbacks,
                                                      void* user) {
    return guarded(0, [&] {
        Library::instance().setCustomRenderer(nerla::customRendererData(callbacks, user));
        return 1;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_SetCustomVRendData2(
    void(NERLA_CALL* end)(void*), void(NERLA_CALL* sample)(const void*, uint32_t, void*),
    int32_t(NERLA_CALL* format)(int32_t, int32_t, int32_t, void*), void* user) {
    return guarded(0, [&] {
        NerlaCustomRendererCallbacks record{end, sample, format};
        Library::instance().setCustomRenderer(nerla::customRendererData(&record, user));
        return 1;
    });
}

NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateUserRenderer(
    const void* path, int32_t /*reserved*/, const NerlaCustomRendererCallbacks* callbacks,
    void* user, uint32_t flags) {
    return guarded(0u, [&]() -> NerlaHandle {
        if (!path) {
            return 0;  // no error code for a null path, as for files
        }
        Library& library = Library::instance();
        if (!library.initialised()) {
            nerla::setError(NERLA_ERROR_INIT);
            return 0;
        }
        const std::optional<std::string> text =
            nerla::readText(path, nerla::encodingFromSignForm(flags));
        if (!text) {
            nerla::setError(NERLA_ERROR_FORMAT);
            return 0;
        }
        auto channel =
            std::make_unique<nerla::IDirectShow>(flags, nerla::customRendererData(callbacks, user));
        const NerlaWindow window = library.defaultWindow();
        channel->setTargetWindow(window);
        if (!channel->OpenFile(*text)) {
            return 0;
        }
        channel->bindVideoWindow(window, nullptr);
        nerla::setError(NERLA_OK);
        return nerla::ChannelList::instance().add(std::move(channel));
    });
}

}  // extern "C"
