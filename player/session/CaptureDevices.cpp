/*
 * Collects the engine's video capture device names in the order its callback reports them.
 */
#include "CaptureDevices.h"

#include "nerla.h"

namespace corvane {
namespace {

// Reads each name as UTF-16, the form asked for with NERLA_FLAG_UNICODE.
void NERLA_CALL addDevice(const void* name, NerlaGUID, void* user) {
    static_cast<QStringList*>(user)->append(QString::fromUtf16(static_cast<const char16_t*>(name)));
}

}  // namespace

QStringList videoCaptureDevices() {
    QStringList names;
    Nerla_CaptureGetDevices(NERLA_DEVICE_VIDEO_CAPTURE, &addDevice, NERLA_FLAG_UNICODE, &names);
    return names;
}

}  // namespace corvane
