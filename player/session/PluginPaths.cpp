/*
 * Picks the plug-in folder, then builds the three plug-in paths in a fixed order and hands each
 * one to the engine.
 */
#include "PluginPaths.h"

#include <QDir>

#include "nerla.h"

namespace corvane {

QString pluginFolder(const QString& programFolder) {
    const QString beside = programFolder + QStringLiteral("/Plugins");
    if (QDir(beside).exists()) {
        return beside;
    }
    // cleanPath resolves ".." and doubled separators in the configured relative path.
    return QDir::cleanPath(programFolder + QStringLiteral("/") +
                           QStringLiteral(CORVANE_INSTALLED_PLUGINS));
}

QStringList pluginFiles(const QString& programFolder) {
    const QString folder = pluginFolder(programFolder);
    QStringList files;
    for (const char* name : {"Quarnex.so", "Velmarc.so", "Tirrow.so"}) {
        files << folder + QStringLiteral("/") + QString::fromLatin1(name);
    }
    return files;
}

void LoadPlugins(const QString& programFolder) {
    for (const QString& file : pluginFiles(programFolder)) {
        // The path is passed as UTF-16 with the Unicode flag; the load's result is not checked.
        Nerla_LoadPlugin(file.utf16(), NERLA_FLAG_UNICODE);
    }
}

}  // namespace corvane
