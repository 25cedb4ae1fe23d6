/*
 * Implements snapping as pure functions on rectangles. snapToWindows pulls a window's edges onto
 * its neighbours' opposite edges, snapToArea pulls them onto the area's own edges, and dragStep
 * chains the two for one mouse move. gluedWindows finds the windows that touch exactly.
 */
#include "MagnetRules.h"

#include <cstdlib>

namespace corvane {

namespace {

int rightOf(const QRect& r) {
    return r.x() + r.width();
}

int bottomOf(const QRect& r) {
    return r.y() + r.height();
}

bool near(int a, int b, int power) {
    // The test is strictly less: with power 10 a gap of 10 does not snap, and power 0 never snaps.
    return std::abs(a - b) < power;
}

}  // namespace

QRect snapToWindows(QRect window, const QList<QRect>& others, int power, bool* snapped) {
    const QRect start = window;
    for (const QRect& other : others) {
        // The comparisons are strict, so windows whose sides merely touch do not count as
        // overlapping here.
        if (other.x() < rightOf(window) && window.x() < rightOf(other)) {
            if (near(bottomOf(window), other.y(), power)) {
                // Example: bottom at 195, other top at 200, power 10: the top moves so that the
                // bottom lies at 200.
                window.moveTop(other.y() - window.height());
            }
            // Each check reads the window as already moved, and a later window in the list can
            // move it again.
            if (near(window.y(), bottomOf(other), power)) {
                window.moveTop(bottomOf(other));
            }
        }
        if (other.y() < bottomOf(window) && window.y() < bottomOf(other)) {
            if (near(rightOf(window), other.x(), power)) {
                window.moveLeft(other.x() - window.width());
            }
            if (near(window.x(), rightOf(other), power)) {
                window.moveLeft(rightOf(other));
            }
        }
    }
    if (snapped) {
        *snapped = window != start;
    }
    return window;
}

QRect snapToArea(QRect window, const QRect& area, int power, MagnetEdges edges) {
    if (edges.top && near(window.y(), area.y(), power)) {
        window.moveTop(area.y());
    }
    if (edges.bottom && near(bottomOf(window), bottomOf(area), power)) {
        window.moveTop(bottomOf(area) - window.height());
    }
    if (edges.left && near(window.x(), area.x(), power)) {
        window.moveLeft(area.x());
    }
    if (edges.right && near(rightOf(window), rightOf(area), power)) {
        window.moveLeft(rightOf(area) - window.width());
    }
    return window;
}

QList<int> gluedWindows(const QRect& window, const QList<QRect>& others) {
    QList<int> glued;
    for (int i = 0; i < others.size(); ++i) {
        const QRect& other = others[i];
        // Any of the four edge pairs counts, and an index is added once even when several pairs
        // match.
        if (bottomOf(window) == other.y() || rightOf(window) == other.x() ||
            bottomOf(other) == window.y() || rightOf(other) == window.x()) {
            glued << i;
        }
    }
    return glued;
}

QRect dragStep(const QRect& window, QPoint pointer, QPoint grab, const QList<QRect>& others,
               const QRect& area, int power, int areaPower, bool glue) {
    QRect moved(pointer - grab, window.size());
    bool snapped = false;
    moved = snapToWindows(moved, others, power, &snapped);
    // The area snap uses areaPower and all four edges.
    if (!snapped || glue) {
        moved = snapToArea(moved, area, areaPower);
    }
    return moved;
}

}  // namespace corvane
