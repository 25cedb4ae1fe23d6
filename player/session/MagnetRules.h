// Window snapping as plain rules over rectangles (screen coordinates, the
// right edge at left + width, the bottom at top + height).
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

namespace corvane {

struct MagnetEdges {
    bool top = true;
    bool bottom = true;
    bool left = true;
    bool right = true;
};

// Moves `window` so that an edge strictly within `power` pixels of another
// window's opposite edge touches it (bottom to top, top to bottom where the
// two overlap horizontally; right to left, left to right where they overlap
// vertically). `snapped` tells whether it moved.
QRect snapToWindows(QRect window, const QList<QRect>& others, int power, bool* snapped = nullptr);

// Moves `window` so that an edge strictly within `power` of the same edge
// of `area` lies on it; the size is kept.
QRect snapToArea(QRect window, const QRect& area, int power, MagnetEdges edges = {});

// The indexes of the windows glued to `window`: an edge of one lies exactly
// on the opposite edge of the other, however far apart along it.
QList<int> gluedWindows(const QRect& window, const QList<QRect>& others);

// One step of a drag: the window at the pointer less the grab offset,
// snapped to the other windows, then (when none snapped, or with glue) to
// the area.
QRect dragStep(const QRect& window, QPoint pointer, QPoint grab, const QList<QRect>& others,
               const QRect& area, int power, int areaPower, bool glue);

}  // namespace corvane
