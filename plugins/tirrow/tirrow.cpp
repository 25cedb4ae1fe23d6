// Plugins/Tirrow.so, the suite's subtitle plug-in: a filter-class container
// whose one class draws subtitles into the decoded video.
#include "common/plugin_export.h"
#include "nerla_plugin.h"
#include "tirrow/class_table.h"

NERLA_PLUGIN_API uintptr_t NERLA_CALL NerlaPlugin(uint32_t query) {
    return query == 4 ? reinterpret_cast<uintptr_t>(tirrow::classTable()) : 0;
}
