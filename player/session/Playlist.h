// The playlist: its entries with their layout types, in order, and the
// playing index (the entry last started from it). A list model, so the
// playlist window shows it as it is without copying it.
#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "PlaylistFile.h"
#include "Transport.h"

class TPlaylist : public QAbstractListModel {
    Q_OBJECT
  public:
    // The entry's full path (the display text is "3. b.avi").
    static constexpr int PathRole = Qt::UserRole;
    static constexpr int PlayingRole = Qt::UserRole + 1;

    explicit TPlaylist(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    qsizetype count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const QList<corvane::PlaylistEntry>& entries() const { return entries_; }
    const corvane::PlaylistEntry& at(qsizetype index) const { return entries_.at(index); }
    // The types as decimal texts, in order.
    QStringList itemsType() const;

    // Appends the entries; names with a line break are refused and returned,
    // the others appended.
    QStringList Append(const QList<corvane::PlaylistEntry>& entries);
    // Appends every name with one type.
    QStringList AppendFiles(const QStringList& names, int type);
    void RemoveAt(qsizetype index);
    void Clear();
    // Moves an entry to another position; the playing index follows it.
    bool Move(qsizetype from, qsizetype to);
    void SetType(qsizetype index, int type);
    // The layout entry `index` plays with: an entry without a type asks and
    // keeps the answer; nothing when out of range or cancelled.
    using LayoutAsker = std::function<std::optional<uint32_t>()>;
    std::optional<uint32_t> LayoutToPlay(int index, const LayoutAsker& ask);

    // The entry last started, -1 for none; not moved by removals or inserts.
    int playingIndex() const { return playing_; }
    void SetPlayingIndex(int index);

    // The first entry whose path holds every word of `text` (split at each
    // space, compared in upper case), or -1.
    int Search(const QString& text) const;

    // Files: appends a playlist file's entries (written back normalised);
    // the error, or empty.
    QString Load(const QString& path);
    QString Save(const QString& path) const;
    // The kept playlist at the end: written anew when `save`, else removed;
    // the error, or empty (the old file stays whole when a write fails).
    QString Keep(const QString& path, bool save) const;
    // "Playlist.pl3" in the player's config folder.
    static QString KeptPath();

    // The entry after or before the playing one, if there is one.
    std::optional<int> NextIndex() const;
    std::optional<int> PreviousIndex() const;

  signals:
    void playingChanged(int index);

  private:
    QList<corvane::PlaylistEntry> entries_;
    int playing_ = -1;
};

// What the end of a medium asks of the playlist.
struct TPlaylistStep {
    enum class Kind { None, Play, CloseMedia, ClosePlayer };
    Kind kind = Kind::None;
    int index = -1;  // the entry to play

    bool operator==(const TPlaylistStep&) const = default;
};

// The step of an after-playback action with `playing` the playing index of
// a list of `count` entries; None for the actions that are not the list's.
TPlaylistStep playlistStepAtEnd(TAfterPlayback action, int playing, qsizetype count);
