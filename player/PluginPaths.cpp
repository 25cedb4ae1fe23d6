/*
 * Builds the paths of three plugin files in the program folder's Plugins subfolder and hands each
 * to Nerla_LoadPlugin as UTF-16 text, in list order.
 */
#include "PluginPaths.h"

#include "nerla.h"

namespace corvane {

QStringList pluginFiles(const QString& programFolder) {
    QStringList files;
    for (const char* name : {"Quarnex.so", "Velmarc.so", "Tirrow.so"}) {
        files << programFolder + QStringLiteral("/Plugins/") + QString::fromLatin1(name);
    }
    return files;
}

void LoadPlugins(const QString& programFolder) {
    for (const QString& file : pluginFiles(programFolder)) {
        Nerla_LoadPlugin(file.utf16(), NERLA_FLAG_UNICODE);
    }
}

}  // namespace corvane
