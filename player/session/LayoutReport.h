// How File Info tells the picture's layout and where it was found.
#pragma once

#include <QString>
#include <cstdint>

namespace corvane {

// The channel's layout (NERLA_LAYOUT_*) and how it was found
// (NERLA_LAYOUT_FROM_*), as Nerla_ChannelGetLayout answers them.
struct LayoutFound {
    int32_t layout = 0;
    int32_t origin = 0;
};

// "Side by side, signalled by the file" and the like; empty without a layout.
QString layoutFoundText(const LayoutFound& found);

}  // namespace corvane
