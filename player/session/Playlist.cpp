/*
 * Keeps the playlist entries in a QList and publishes them as a flat list model, wrapping every
 * change in Qt's begin/end notifications so views stay in step. The playing index is a plain int
 * beside the list: Move shifts it with the entries, while removals, appends and Clear leave it as
 * it is. Files load through loadPlaylistFile and save through writePlaylistFile. The end-of-medium
 * rule is a free function that decides only from the action, the playing index and the count.
 */
#include "Playlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "unitSettings.h"

int TPlaylist::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant TPlaylist::data(const QModelIndex& index, int role) const {
    // Rows past the end give an empty QVariant.
    if (!index.isValid() || index.row() >= entries_.size()) {
        return {};
    }
    const corvane::PlaylistEntry& entry = entries_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            // Row 2 with path "/m/b.avi" shows "3. b.avi": the numbers start at 1.
            return QStringLiteral("%1. %2")
                .arg(index.row() + 1)
                .arg(QFileInfo(entry.path).fileName());
        case Qt::ToolTipRole:
        case PathRole:
            return entry.path;
        case PlayingRole:
            // With playing_ at -1 no row is marked.
            return index.row() == playing_;
        default:
            return {};
    }
}

QStringList TPlaylist::itemsType() const {
    QStringList types;
    types.reserve(entries_.size());
    for (const corvane::PlaylistEntry& entry : entries_) {
        types << QString::number(entry.type);
    }
    return types;
}

QStringList TPlaylist::Append(const QList<corvane::PlaylistEntry>& entries) {
    QStringList refused;
    QList<corvane::PlaylistEntry> kept;
    kept.reserve(entries.size());
    for (const corvane::PlaylistEntry& entry : entries) {
        // Refused names are returned and not appended; the kept ones stay in their given order.
        if (corvane::unfitForPlaylist(entry.path)) {
            refused << entry.path;
        } else {
            kept << entry;
        }
    }
    // When every name was refused nothing is signalled; 4 entries plus 2 kept insert rows 4..5.
    if (!kept.isEmpty()) {
        const int first = static_cast<int>(entries_.size());
        beginInsertRows({}, first, first + static_cast<int>(kept.size()) - 1);
        entries_ << kept;
        endInsertRows();
    }
    return refused;
}

QStringList TPlaylist::AppendFiles(const QStringList& names, int type) {
    QList<corvane::PlaylistEntry> entries;
    entries.reserve(names.size());
    for (const QString& name : names) {
        entries.append({name, type});
    }
    return Append(entries);
}

void TPlaylist::RemoveAt(qsizetype index) {
    if (index < 0 || index >= entries_.size()) {
        return;
    }
    beginRemoveRows({}, static_cast<int>(index), static_cast<int>(index));
    entries_.removeAt(index);
    endRemoveRows();
    // The numbers of the entries below changed.
    if (index < entries_.size()) {
        emit dataChanged(createIndex(static_cast<int>(index), 0),
                         createIndex(static_cast<int>(entries_.size()) - 1, 0));
    }
}

void TPlaylist::Clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

bool TPlaylist::Move(qsizetype from, qsizetype to) {
    const qsizetype size = entries_.size();
    if (from < 0 || from >= size || to < 0 || to >= size || from == to) {
        return false;
    }
    const int f = static_cast<int>(from);
    const int t = static_cast<int>(to);
    // Qt's destination is the row the entry lands before, in the numbering before the move: moving
    // 1 down to 3 passes 4, moving 3 up to 1 passes 1.
    beginMoveRows({}, f, f, {}, t > f ? t + 1 : t);
    entries_.move(from, to);
    endMoveRows();
    // Example: playing 2, moving 0 to 3 shifts rows 1..3 up by one, so playing becomes 1.
    if (playing_ == f) {
        SetPlayingIndex(t);
    } else if (f < playing_ && playing_ <= t) {
        SetPlayingIndex(playing_ - 1);
    } else if (t <= playing_ && playing_ < f) {
        SetPlayingIndex(playing_ + 1);
    }
    // Every row between the two positions got a new number.
    emit dataChanged(createIndex(std::min(f, t), 0), createIndex(std::max(f, t), 0));
    return true;
}

void TPlaylist::SetType(qsizetype index, int type) {
    if (index >= 0 && index < entries_.size()) {
        // No dataChanged is sent: the type is not one of the roles data() returns.
        entries_[index].type = type;
    }
}

std::optional<uint32_t> TPlaylist::LayoutToPlay(int index, const LayoutAsker& ask) {
    if (index < 0 || index >= entries_.size()) {
        return std::nullopt;
    }
    // Only an entry without a type calls the asker, and the answer is stored back as its type so
    // the next play does not ask again.
    std::optional<uint32_t> layout = corvane::layoutOfEntryType(entries_[index].type);
    if (!layout && ask) {
        layout = ask();
        if (layout) {
            entries_[index].type = corvane::entryTypeOfLayout(*layout);
        }
    }
    return layout;
}

void TPlaylist::SetPlayingIndex(int index) {
    const int old = playing_;
    playing_ = index;
    // The old and the new row both redraw their playing mark; rows out of range, such as -1, are
    // skipped, but playingChanged is emitted in every case.
    for (const int row : {old, index}) {
        if (row >= 0 && row < entries_.size()) {
            emit dataChanged(createIndex(row, 0), createIndex(row, 0));
        }
    }
    emit playingChanged(index);
}

int TPlaylist::Search(const QString& text) const {
    if (text.isEmpty() || entries_.isEmpty()) {
        return -1;
    }
    QStringList words = text.toUpper().split(QLatin1Char(' '));
    // Double spaces leave empty pieces, removed here; a text of spaces only leaves no words, so
    // all_of holds and entry 0 is returned.
    words.removeAll(QString());
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        const QString& path = entries_[i].path;
        if (std::all_of(words.cbegin(), words.cend(), [&path](const QString& word) {
                return path.contains(word, Qt::CaseInsensitive);
            })) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString TPlaylist::Load(const QString& path) {
    const corvane::PlaylistRead read = corvane::loadPlaylistFile(path);
    // On a read error nothing is appended.
    if (!read.error.isEmpty()) {
        return read.error;
    }
    // A file read holds no line breaks in its names.
    Append(read.entries);
    return {};
}

QString TPlaylist::Save(const QString& path) const {
    return corvane::writePlaylistFile(path, entries_);
}

QString TPlaylist::Keep(const QString& path, bool save) const {
    if (save) {
        return Save(path);
    }
    QFile file(path);
    // A missing file is not an error; only a failed removal is.
    if (file.exists() && !file.remove()) {
        return QStringLiteral("Cannot remove the playlist \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return {};
}

QString TPlaylist::KeptPath() {
    // The kept playlist sits in the same folder as the settings file.
    return QFileInfo(TSettings::DefaultPath()).absolutePath() + QStringLiteral("/Playlist.pl3");
}

std::optional<int> TPlaylist::NextIndex() const {
    // With playing_ at -1 the next entry is 0 when the list has any entries.
    if (playing_ + 1 < entries_.size()) {
        return playing_ + 1;
    }
    return std::nullopt;
}

std::optional<int> TPlaylist::PreviousIndex() const {
    if (playing_ > 0 && !entries_.isEmpty()) {
        // When removals left playing_ past the end, the previous entry is the last one: playing 5
        // of 3 entries gives 2.
        return static_cast<int>(std::min<qsizetype>(playing_, entries_.size()) - 1);
    }
    return std::nullopt;
}

TPlaylistStep playlistStepAtEnd(TAfterPlayback action, int playing, qsizetype count) {
    using Kind = TPlaylistStep::Kind;
    // Other actions leave the playlist alone and give Kind::None.
    if (action != TAfterPlayback::PlayNext && action != TAfterPlayback::PlayAllAndClose &&
        action != TAfterPlayback::LoopPlaylist) {
        return {};
    }
    // Example: playing 1 of 3 plays 2; playing 2 of 3 falls through to the action's own end rule.
    if (playing + 1 < count) {
        return {Kind::Play, playing + 1};
    }
    switch (action) {
        case TAfterPlayback::PlayAllAndClose:
            return {Kind::ClosePlayer, -1};
        case TAfterPlayback::LoopPlaylist:
            // An empty list has nothing to loop to, so LoopPlaylist only closes the medium.
            return count > 0 ? TPlaylistStep{Kind::Play, 0} : TPlaylistStep{Kind::CloseMedia, -1};
        default:
            return {Kind::CloseMedia, -1};
    }
}
