// Playlist files (".pl3", ".spl"): section "Default" with "Files", then
// "File<i>" and "Type<i>" for each entry. Read in one pass, keys matched
// without regard to case, a value being the text after the first "=" as it
// stands; written in one atomic write, CR LF lines, UTF-8.
#pragma once

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

namespace corvane {

struct PlaylistEntry {
    QString path;
    int type = -1;  // -1 ask, 0 2D, 1 side by side, 2 top/bottom

    bool operator==(const PlaylistEntry&) const = default;
};

// A "Files" count above this marks the file as damaged.
inline constexpr int kMaximumPlaylistEntries = 1'000'000;

struct PlaylistRead {
    QList<PlaylistEntry> entries;
    QString error;  // empty when read (a file without entries is no error)
    // False when the file is not valid UTF-8: its text was read with
    // replacement characters and is not written back.
    bool exact = true;
};

// The entries, in order; nothing without a positive "Files".
PlaylistRead readPlaylist(const QString& path);
QList<PlaylistEntry> readPlaylistFile(const QString& path);
// The file's text for these entries.
QByteArray playlistText(const QList<PlaylistEntry>& entries);
// Replaces the file at once (never half written); the error, or empty.
QString writePlaylistFile(const QString& path, const QList<PlaylistEntry>& entries);
// Reads the file, then writes it back in the normal form; a write-back that
// fails does not fail the load.
PlaylistRead loadPlaylistFile(const QString& path);

// A name chosen to save a playlist under, with ".spl" added when missing.
QString withPlaylistExtension(const QString& name);

// True when a name cannot be kept in a playlist file (a line break in it
// would end its line and could write keys of its own).
bool unfitForPlaylist(const QString& name);

// The layout code an entry plays with; -1 (ask) gives nothing.
std::optional<uint32_t> layoutOfEntryType(int type);
// The type an entry takes for a layout code (0 for any unknown code).
int entryTypeOfLayout(uint32_t layout);

}  // namespace corvane
