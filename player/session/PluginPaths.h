// The suite's plug-in files, found in "Plugins" beside the executable (a
// build tree), else in the installed plug-in folder relative to it.
#pragma once

#include <QString>
#include <QStringList>

namespace corvane {

// "Plugins" beside the program when it exists, else the installed folder.
QString pluginFolder(const QString& programFolder);

// The splitter, the decoder and the subtitle plug-in, in loading order.
QStringList pluginFiles(const QString& programFolder);

// Has the engine load them; the results are ignored (a missing file loads
// nothing and shows nothing).
void LoadPlugins(const QString& programFolder);

}  // namespace corvane
