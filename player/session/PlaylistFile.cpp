#include "PlaylistFile.h"

#include "IniFile.h"
#include "OpenFlags.h"

namespace corvane {

QList<PlaylistEntry> readPlaylistFile(const QString& path) {
    const TIniFile file(path);
    const QString section = QStringLiteral("Default");
    bool ok = false;
    const int count = file.Read(section, QStringLiteral("Files")).value_or(QString()).toInt(&ok);
    QList<PlaylistEntry> entries;
    for (int i = 0; ok && i < count; ++i) {
        // A missing name stays an (unplayable) empty entry.
        const QString name =
            file.Read(section, QStringLiteral("File%1").arg(i)).value_or(QString());
        bool typeOk = false;
        const int type =
            file.Read(section, QStringLiteral("Type%1").arg(i)).value_or(QString()).toInt(&typeOk);
        entries.append({name, typeOk ? type : -1});
    }
    return entries;
}

std::optional<uint32_t> layoutOfEntryType(int type) {
    if (type == -1) {
        return std::nullopt;
    }
    return layoutOfTypeIndex(type);
}

}  // namespace corvane
