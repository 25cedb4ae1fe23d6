// Playlist files (".pl3", ".spl"): section "Default" with "Files", then
// "File<i>" and "Type<i>" for each entry; read by key, keys matched without
// regard to case.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvane {

struct PlaylistEntry {
    QString path;
    int type = -1;  // -1 ask, 0 2D, 1 side by side, 2 top/bottom
};

// The entries, in order; nothing without a positive "Files".
QList<PlaylistEntry> readPlaylistFile(const QString& path);

// The layout code an entry plays with; -1 (ask) gives nothing.
std::optional<uint32_t> layoutOfEntryType(int type);

}  // namespace corvane
