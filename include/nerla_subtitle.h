/*
 * Nerla media engine: the subtitle-loading interface.
 *
 * A plug-in element that draws subtitles implements this GObject interface;
 * Nerla_ChannelLoadSubtitle hands the file to the first element of the
 * channel's pipeline that implements it. Both methods return an HRESULT-like
 * code: 0 (or another non-negative value) on success, negative on failure.
 *
 * The type is registered once per process under the name
 * "NerlaSubtitleLoader", by whichever side asks first (the engine asks before
 * it loads any plug-in library), so the engine and a plug-in share it without
 * linking each other.
 */
#ifndef NERLA_SUBTITLE_H
#define NERLA_SUBTITLE_H

#include <glib-object.h>
#include <stdint.h>

#include <uchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NerlaSubtitleLoaderInterface {
    GTypeInterface parent;
    /* Drops every subtitle file loaded so far. */
    int32_t (*Reset)(GObject* self);
    /* Loads the subtitle file at `path` (UTF-16, zero-terminated, any length). */
    int32_t (*LoadSubtitle)(GObject* self, const char16_t* path);
} NerlaSubtitleLoaderInterface;

#define NERLA_SUBTITLE_LOADER_TYPE_NAME "NerlaSubtitleLoader"

static inline GType nerla_subtitle_loader_get_type(void) {
    static gsize type = 0;
    if (g_once_init_enter(&type)) {
        GType found = g_type_from_name(NERLA_SUBTITLE_LOADER_TYPE_NAME);
        if (found == 0) {
            found = g_type_register_static_simple(G_TYPE_INTERFACE, NERLA_SUBTITLE_LOADER_TYPE_NAME,
                                                  sizeof(NerlaSubtitleLoaderInterface), NULL, 0,
                                                  NULL, (GTypeFlags)0);
            g_type_interface_add_prerequisite(found, G_TYPE_OBJECT);
        }
        g_once_init_leave(&type, found);
    }
    return (GType)type;
}

#define NERLA_TYPE_SUBTITLE_LOADER (nerla_subtitle_loader_get_type())
#define NERLA_IS_SUBTITLE_LOADER(obj) G_TYPE_CHECK_INSTANCE_TYPE((obj), NERLA_TYPE_SUBTITLE_LOADER)
#define NERLA_SUBTITLE_LOADER_GET_IFACE(obj) \
    G_TYPE_INSTANCE_GET_INTERFACE((obj), NERLA_TYPE_SUBTITLE_LOADER, NerlaSubtitleLoaderInterface)

#ifdef __cplusplus
}
#endif

#endif /* NERLA_SUBTITLE_H */
