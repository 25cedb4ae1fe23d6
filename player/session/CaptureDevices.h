// The video capture devices, in the engine's order: device n of the list
// is number n + 1 to the engine.
#pragma once

#include <QStringList>

namespace corvane {

QStringList videoCaptureDevices();

}  // namespace corvane
