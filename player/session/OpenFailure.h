// Why a medium could not be opened, in words, from the engine's last-error
// code and what the player sees of the name itself.
#pragma once

#include <QString>

namespace corvane {

QString openFailureReason(const QString& name, int errorCode);
// The same for a capture device.
QString deviceFailureReason(int errorCode);

}  // namespace corvane
