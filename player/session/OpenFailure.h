// Why a medium could not be opened, in words, from the engine's last-error
// code and what the player sees of the name itself.
#pragma once

#include <QString>

namespace corvane {

QString openFailureReason(const QString& name, int errorCode);
// The same for capture device `number` (0 when none was listed).
QString deviceFailureReason(int number, int errorCode);

}  // namespace corvane
