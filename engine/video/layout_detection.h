// Finding a medium's stereoscopic layout when the host does not name one:
// the stream's own signalling, then the file name's markers, then the
// picture; nothing found means a single 2D view.
#pragma once

#include <gst/gst.h>

#include <optional>
#include <string>
#include <string_view>

#include "frame/stream_flags.h"

namespace nerla {

// How the layout in force was found (the NERLA_LAYOUT_FROM_* values).
enum class LayoutOrigin {
    None = 0,      // no stereoscopic layout: the channel has no such renderer
    Flags = 1,     // named by the stream-creation flag word
    Stream = 2,    // the stream's signalling (Matroska StereoMode, H.264 SEI)
    Name = 3,      // a marker in the file name
    Picture = 4,   // the two halves of the picture match
    NotFound = 5,  // nothing found: a single 2D view
    Looking = 6,   // the picture is still being examined; 2D meanwhile
};

struct LayoutFound {
    SourceLayout layout = SourceLayout::None;
    LayoutOrigin origin = LayoutOrigin::None;
    bool operator==(const LayoutFound&) const = default;
};

// The layout a file name's markers name, as separate words in any case:
// "SBS", "HSBS", "Half-SBS" side by side; "TAB", "HTAB", "OU" (in capitals,
// or after "3D", "H" or "Half": the Romance word "ou" means "or") top/bottom;
// "3D" with a layout word ("Side by Side", "LR", "Top-Bottom", "Over-Under",
// "TB") either. Only the last path component counts, without its extension.
// Nothing for no marker, or for markers of both layouts.
std::optional<SourceLayout> layoutFromName(std::string_view name);

// The name of the medium behind `uri` that markers are looked for in: the
// file's name for file URIs, the last path segment (unescaped) for others.
std::string mediumNameOfUri(const std::string& uri);

// The layout a video stream's caps signal (multiview-mode); nothing for
// caps without one, for "mono" and for packings the scene cannot show.
std::optional<SourceLayout> layoutFromCaps(const GstCaps* caps);

}  // namespace nerla
