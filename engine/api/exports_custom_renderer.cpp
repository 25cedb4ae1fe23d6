// The custom video renderer: the host's frame callbacks for new channels.
#include <memory>

#include "api/channel_open.h"
#include "api/export_guard.h"
#include "frame/custom_renderer_data.h"
#include "frame/library.h"
#include "graph/direct_show.h"
#include "nerla.h"

using nerla::guarded;
using nerla::Library;

extern "C" {

// The callbacks become the library-wide custom renderer; the call returns 1 unless an exception
// turns it into guarded's 0.
NERLA_API int32_t NERLA_CALL Nerla_SetCustomVRendData(const NerlaCustomRendererCallbacks* callbacks,
                                                      void* user) {
    return guarded(0, [&] {
        Library::instance().setCustomRenderer(nerla::customRendererData(callbacks, user));
        return 1;
    });
}

// The three separate function pointers are packed into a record in the order end, sample, format,
// then take the same path as Nerla_SetCustomVRendData.
NERLA_API int32_t NERLA_CALL Nerla_SetCustomVRendData2(
    void(NERLA_CALL* end)(void*), void(NERLA_CALL* sample)(const void*, uint32_t, void*),
    int32_t(NERLA_CALL* format)(int32_t, int32_t, int32_t, void*), void* user) {
    return guarded(0, [&] {
        NerlaCustomRendererCallbacks record{end, sample, format};
        Library::instance().setCustomRenderer(nerla::customRendererData(&record, user));
        return 1;
    });
}

// Window 0 makes openChannel use the library's default window, and the source is always a file.
// The renderer data is given only to this channel's constructor, not stored library-wide, and the
// factory runs inside openChannel, so its by-reference captures are still valid.
NERLA_API NerlaHandle NERLA_CALL Nerla_StreamCreateUserRenderer(
    const void* path, int32_t /*reserved*/, const NerlaCustomRendererCallbacks* callbacks,
    void* user, uint32_t flags) {
    return guarded(0u, [&] {
        return nerla::openChannel(path, 0, flags, nerla::OpenSource::File, [&] {
            return std::make_unique<nerla::IDirectShow>(flags,
                                                        nerla::customRendererData(callbacks, user));
        });
    });
}

}  // extern "C"
