// Plug-in libraries: loading, information, removal. None needs Nerla_Init.
#include <gst/gst.h>

#include "api/export_guard.h"
#include "frame/guid.h"
#include "frame/plugin_registry.h"
#include "frame/text.h"
#include "nerla.h"

using nerla::guarded;
using nerla::PluginRegistry;

extern "C" {

NERLA_API uint32_t NERLA_CALL Nerla_LoadPlugin(const void* path, uint32_t encoding) {
    // An unreadable or empty path answers 0 without an error code from this function.
    return guarded(0u, [&]() -> uint32_t {
        const auto file = nerla::readText(path, nerla::encodingFromSignForm(encoding));
        if (!file || file->empty()) {
            return 0;
        }
        // Loading goes through acquire, while info and removal go through current, which can be
        // null. For a null registry those two answer null or 0.
        return PluginRegistry::acquire()->loadPlugin(*file);
    });
}

NERLA_API uint32_t NERLA_CALL Nerla_LoadPluginDS(const void* path, const void* clsid,
                                                 const char16_t* filterName, uint32_t encoding) {
    return guarded(0u, [&]() -> uint32_t {
        const auto file = nerla::readText(path, nerla::encodingFromSignForm(encoding));
        // The class id is always read as UTF-16, whatever encoding the path uses.
        const auto text = nerla::readText(clsid, nerla::TextEncoding::Utf16);
        if (!file || file->empty() || !text) {
            return 0;
        }
        const std::optional<NerlaGUID> guid = nerla::parseGuid(*text);
        // A null GUID is refused, and GStreamer must initialise before a GStreamer plug-in is
        // loaded. If either fails, 0 is returned.
        if (!guid || nerla::isNullGuid(*guid) || !gst_init_check(nullptr, nullptr, nullptr)) {
            return 0;
        }
        // A null filter name leaves the optional empty, and is not turned into an empty string.
        std::optional<std::u16string> name;
        if (filterName) {
            name = std::u16string(filterName);
        }
        return PluginRegistry::acquire()->loadGstPlugin(*file, *guid, std::move(name));
    });
}

NERLA_API const void* NERLA_CALL Nerla_PluginGetInfo(uint32_t plugin) {
    // The pointer comes straight from the registry, and this function copies nothing.
    return guarded(static_cast<const void*>(nullptr), [&]() -> const void* {
        const auto registry = PluginRegistry::current();
        return registry ? registry->info(plugin) : nullptr;
    });
}

NERLA_API int32_t NERLA_CALL Nerla_RemovePlugin(uint32_t plugin) {
    return guarded(0, [&]() -> int32_t {
        const auto registry = PluginRegistry::current();
        return registry && registry->remove(plugin) ? 1 : 0;
    });
}

}  // extern "C"
