/*
 * Keeps the names whose fourth-last character is a dot: "film.mkv" stays, "a.webm" goes.
 */
#include "DroppedFiles.h"

namespace corvane {

QStringList droppedMediaNames(const QStringList& names) {
    QStringList kept;
    for (const QString& name : names) {
        if (name.size() >= 4 && name.at(name.size() - 4) == QLatin1Char('.')) {
            kept << name;
        }
    }
    return kept;
}

}  // namespace corvane
