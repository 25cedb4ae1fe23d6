/*
 * Makes Qt use xcb through the environment, keeping any non-Wayland platform already chosen.
 */
#include "XcbPlatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace corvane {

void RequestXcbPlatform() {
    const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
    if (chosen.isEmpty() || chosen.startsWith("wayland")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

}  // namespace corvane
