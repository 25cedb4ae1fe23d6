/*
 * Maps the engine's layout and origin codes to the File Info text: the layout's name followed by
 * how it was found.
 */
#include "LayoutReport.h"

#include "nerla.h"

namespace corvane {

QString layoutFoundText(const LayoutFound& found) {
    QString layout;
    switch (found.layout) {
        case NERLA_LAYOUT_SIDE_BY_SIDE:
            layout = QStringLiteral("Side by side");
            break;
        case NERLA_LAYOUT_TOP_BOTTOM:
            layout = QStringLiteral("Top/bottom");
            break;
        case NERLA_LAYOUT_SINGLE_VIEW:
            layout = QStringLiteral("2D");
            break;
        default:
            // An unknown layout gives an empty text, whatever the origin.
            return {};
    }
    switch (found.origin) {
        case NERLA_LAYOUT_FROM_FLAGS:
            // Example: side by side taken from the flags reads "Side by side, as opened".
            return layout + QStringLiteral(", as opened");
        case NERLA_LAYOUT_FROM_STREAM:
            return layout + QStringLiteral(", signalled by the file");
        case NERLA_LAYOUT_FROM_NAME:
            return layout + QStringLiteral(", from the file name");
        case NERLA_LAYOUT_FROM_PICTURE:
            return layout + QStringLiteral(", found in the picture");
        case NERLA_LAYOUT_FROM_NOTHING:
            return layout + QStringLiteral(", no 3D layout found");
        case NERLA_LAYOUT_FROM_LOOKING:
            return layout + QStringLiteral(", still looking at the picture");
        default:
            // An unknown origin leaves the layout's name on its own.
            return layout;
    }
}

}  // namespace corvane
