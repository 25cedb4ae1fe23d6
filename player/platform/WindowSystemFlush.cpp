#include "WindowSystemFlush.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include <QGuiApplication>

namespace corvane {

void FlushWindowSystem() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->connection()) {
        // A round trip: the server has handled every request sent before it.
        xcb_connection_t* connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

}  // namespace corvane
