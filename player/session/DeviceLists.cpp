/*
 * Lists the devices on a worker thread and posts the result back to the object's thread.
 */
#include "DeviceLists.h"

#include <system_error>

#include "CaptureDevices.h"
#include "PreferencesState.h"

TDeviceLists::TDeviceLists(QObject* parent) : QObject(parent) {
    const auto list = [this] {
        const QStringList captures = corvane::videoCaptureDevices();
        const QStringList renderers = corvane::audioRendererNames();
        // Queued even when it runs on the constructor's own thread, so listed arrives after the
        // constructor returns and connections made after it still receive it.
        QMetaObject::invokeMethod(
            this, [this, captures, renderers] { emit listed(captures, renderers); },
            Qt::QueuedConnection);
    };
    try {
        thread_ = std::thread(list);
    } catch (const std::system_error&) {
        list();  // no thread: here, delivered all the same
    }
}

TDeviceLists::~TDeviceLists() {
    if (thread_.joinable()) {
        thread_.join();
    }
}
