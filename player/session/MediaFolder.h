// The media files below a folder, as "Add Folder" of the playlist finds them.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>

namespace corvane {

// A name the playlist takes from a folder: a known video or audio extension
// (any case), or ".M3U" anywhere in the upper-cased name.
bool isMediaFileName(const QString& name);

// The folder's media files in the order the file system lists them, then
// each sub-folder's in turn, depth first. Folders whose names start with
// "." are skipped and links to folders are not followed, so a link loop
// ends. Stops early, with what it found, once `stop` is set.
QStringList mediaFilesBelow(const QString& folder, const std::atomic_bool* stop = nullptr);

}  // namespace corvane
