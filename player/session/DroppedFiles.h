// Which dropped names the main window takes: those with a three-letter
// extension (the fourth character from the end is ".").
#pragma once

#include <QStringList>

namespace corvane {

QStringList droppedMediaNames(const QStringList& names);

}  // namespace corvane
