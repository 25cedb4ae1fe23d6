/*
 * Recognises playlist media by their names and walks folders recursively, listing each folder's
 * matching files before descending into its subfolders.
 */
#include "MediaFolder.h"

#include <QDir>
#include <QFileInfo>

namespace corvane {

bool isMediaFileName(const QString& name) {
    static const QStringList extensions = {
        QStringLiteral("mpg"),  QStringLiteral("avi"),  QStringLiteral("divx"),
        QStringLiteral("mpeg"), QStringLiteral("asf"),  QStringLiteral("mov"),
        QStringLiteral("wmv"),  QStringLiteral("fla"),  QStringLiteral("mp4"),
        QStringLiteral("mkv"),  QStringLiteral("flv"),  QStringLiteral("cdg"),
        QStringLiteral("mp3"),  QStringLiteral("mp2"),  QStringLiteral("wma"),
        QStringLiteral("wav"),  QStringLiteral("ogg"),  QStringLiteral("cda"),
        QStringLiteral("oga"),  QStringLiteral("flac"), QStringLiteral("mod"),
        QStringLiteral("ape"),  QStringLiteral("mid"),  QStringLiteral("midi")};
    // This is a substring test, so "list.m3u8" and "a.M3U.txt" both pass.
    if (name.toUpper().contains(QLatin1String(".M3U"))) {
        return true;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the text after the last dot counts: "a.mkv.part" gives "part" and fails, and a name
    // without a dot fails.
    return dot >= 0 && extensions.contains(name.mid(dot + 1), Qt::CaseInsensitive);
}

namespace {

void collect(const QString& folder, const std::atomic_bool* stop, QStringList& found) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    QStringList folders;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink() && !entry.fileName().startsWith(QLatin1Char('.'))) {
                folders << entry.filePath();
            }
        } else if (entry.isFile() && isMediaFileName(entry.fileName())) {
            found << entry.filePath();
        }
    }
    for (const QString& sub : folders) {
        // Stop is checked only between subfolders, so the current folder's own files are always
        // collected.
        if (stop && stop->load()) {
            return;
        }
        collect(sub, stop, found);
    }
}

}  // namespace

QStringList mediaFilesBelow(const QString& folder, const std::atomic_bool* stop) {
    QStringList found;
    // Starting from an absolute path makes every returned path absolute.
    collect(QDir(folder).absolutePath(), stop, found);
    return found;
}

}  // namespace corvane
