/*
 * Gives the engine a class table with one entry. Its class-object function checks the requested
 * GUID, registers the renderer element and hands back that element's factory.
 */
#include "tirrow/class_table.h"

#include <gst/gst.h>

#include <cstring>

#include "tirrow/subtitle_renderer.h"

namespace tirrow {
namespace {

// HRESULTs of a class-object function
constexpr int32_t kOk = 0;
constexpr auto kPointer = static_cast<int32_t>(0x80004003);
constexpr auto kFail = static_cast<int32_t>(0x80004005);
constexpr auto kClassNotAvailable = static_cast<int32_t>(0x80040111);

int32_t NERLA_CALL classObject(const NerlaGUID* clsid, GstElementFactory** factory) {
    if (!clsid || !factory) {
        return kPointer;
    }
    *factory = nullptr;
    // Any GUID but the renderer's is refused, and the factory is left null.
    if (std::memcmp(clsid, &kSubtitleRendererClass, sizeof(NerlaGUID)) != 0) {
        return kClassNotAvailable;
    }
    if (!registerSubtitleRenderer()) {
        return kFail;
    }
    *factory = gst_element_factory_find(kRendererFactory);
    return *factory ? kOk : kFail;
}

const NerlaClassEntry kEntries[] = {
    {kSubtitleRendererClass, u"Tirrow Subtitle Renderer"},
};

const NerlaClassTable kTable = {classObject, kEntries, 1};

}  // namespace

const NerlaClassTable* classTable() {
    return &kTable;
}

}  // namespace tirrow
