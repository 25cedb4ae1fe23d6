/*
 * Reads and writes the "Default"-section playlist format. readPlaylist decodes the file as UTF-8
 * and records whether the bytes were valid. It then scans the section with defaultSection and
 * builds one entry per index below the "Files" count from the numbered "File" and "Type" keys.
 * playlistText produces the normal form of a list. writePlaylistFile checks every name, makes the
 * folder and saves through QSaveFile. loadPlaylistFile combines them: after a clean UTF-8 read
 * that found entries, it rewrites the file only when its bytes differ from the normal form.
 */
#include "PlaylistFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringView>
#include <algorithm>

#include "OpenFlags.h"

namespace corvane {

namespace {

// Section "Default" of a playlist file: "Files" and the entries' keys by
// number, values as they stand; the first of a repeated key counts.
struct DefaultSection {
    // The raw "Files" value, unset when the key is absent; integerOr later turns a missing or
    // non-numeric count into -1, which yields no entries.
    std::optional<QString> files;
    // Keyed by the number after "File"; numbers outside 0..count-1 are stored but never read.
    QHash<int, QString> names;
    QHash<int, QString> types;
};

// "<prefix><decimal>" without regard to case gives the number.
std::optional<int> numbered(QStringView key, QLatin1String prefix) {
    // At least one character must follow the prefix, so a bare "File" gives nothing; "file12" with
    // prefix "File" gives 12.
    if (key.size() <= prefix.size() || !key.startsWith(prefix, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    const QStringView digits = key.mid(prefix.size());
    // Only digits may follow, so "File+1" or "File 1" are rejected; the ok check then drops
    // numbers too large for an int.
    if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); })) {
        return std::nullopt;
    }
    bool ok = false;
    const int number = digits.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

DefaultSection defaultSection(const QString& text) {
    DefaultSection section;
    bool inSection = false;
    const QStringView all(text);
    qsizetype start = 0;
    // The test uses <= so a last line without a trailing newline is still read; text ending in
    // '\n' gives one final empty line, which is skipped.
    while (start <= all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0) {
            end = all.size();
        }
        QStringView line = all.mid(start, end - start);
        // Moves past the newline; after the last line, start exceeds the size and the loop ends.
        start = end + 1;
        // Lines of CR LF files lose their CR here, so values do not carry it.
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
        const QStringView trimmed = line.trimmed();
        // Any header turns reading on only for "Default", case-insensitive with inner spaces
        // trimmed. Another header turns it off, so keys of later sections are ignored, while a
        // second "[Default]" resumes reading.
        if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
            inSection = trimmed.mid(1, trimmed.size() - 2)
                            .trimmed()
                            .compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || trimmed.startsWith(QLatin1Char(';'))) {
            continue;
        }
        // The '=' is searched in the untrimmed line, so a value may contain further '=' characters
        // and keeps its surrounding spaces.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0) {
            continue;
        }
        const QStringView key = line.left(equals).trimmed();
        const QStringView value = line.mid(equals + 1);
        if (key.compare(QLatin1String("Files"), Qt::CaseInsensitive) == 0) {
            // The first "Files" wins; later repeats are ignored, as for the numbered keys below.
            if (!section.files) {
                section.files = value.toString();
            }
        } else if (const auto name = numbered(key, QLatin1String("File"))) {
            if (!section.names.contains(*name)) {
                section.names.insert(*name, value.toString());
            }
        } else if (const auto type = numbered(key, QLatin1String("Type"))) {
            if (!section.types.contains(*type)) {
                section.types.insert(*type, value.toString());
            }
        }
    }
    return section;
}

// Spaces are trimmed before parsing: " 3 " gives 3, while "", "three" or an overflowing number
// give the fallback.
int integerOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

}  // namespace

// On an open failure, the returned value has only the error set. A count above the maximum also
// returns an error, before any memory is reserved for it.
PlaylistRead readPlaylist(const QString& path) {
    PlaylistRead result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read the playlist \"%1\": %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString());
        return result;
    }
    // Invalid bytes become replacement characters and set hasError, which marks the read as not
    // exact.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder(file.readAll());
    result.exact = !decoder.hasError();
    const DefaultSection keys = defaultSection(text);
    // A missing "Files" gives -1, so the loop below runs zero times and the read is still no
    // error.
    const int count = integerOr(keys.files.value_or(QString()), -1);
    if (count > kMaximumPlaylistEntries) {
        result.error = QStringLiteral(
                           "The playlist \"%1\" is damaged: it claims %2 files, more "
                           "than %3.")
                           .arg(QDir::toNativeSeparators(path))
                           .arg(count)
                           .arg(kMaximumPlaylistEntries);
        return result;
    }
    // The count may be negative, so it is raised to 0 before reserving.
    result.entries.reserve(std::max(count, 0));
    // Indices run from 0 to count-1. With "Files=2" and only File0, the second entry gets an empty
    // path and type -1.
    for (int i = 0; i < count; ++i) {
        // A missing name stays an (unplayable) empty entry.
        result.entries.append({keys.names.value(i), integerOr(keys.types.value(i), -1)});
    }
    return result;
}

QList<PlaylistEntry> readPlaylistFile(const QString& path) {
    return readPlaylist(path).entries;
}

// The normal form, always with CR LF lines: one entry "a.mkv" of type 1 gives
// "[Default]\r\nFiles=1\r\nFile0=a.mkv\r\nType0=1\r\n\r\n".
QByteArray playlistText(const QList<PlaylistEntry>& entries) {
    QString text;
    text.reserve(32 + entries.size() * 64);
    text += QStringLiteral("[Default]\r\nFiles=%1\r\n").arg(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        text += QStringLiteral("File%1=").arg(i);
        // The path is appended as it is, not through arg, so a '%' in a name is never taken as a
        // placeholder.
        text += entries[i].path;
        text += QStringLiteral("\r\nType%1=%2\r\n").arg(i).arg(entries[i].type);
    }
    text += QStringLiteral("\r\n");
    return text.toUtf8();
}

QString writePlaylistFile(const QString& path, const QList<PlaylistEntry>& entries) {
    // Every name is checked before the disk is touched, so a bad name leaves the file as it was;
    // simplified() keeps the line break out of the message.
    for (const PlaylistEntry& entry : entries) {
        if (unfitForPlaylist(entry.path)) {
            return QStringLiteral("A playlist cannot keep a name with a line break: %1")
                .arg(entry.path.simplified());
        }
    }
    const QString folder = QFileInfo(path).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Cannot write the playlist \"%1\": its folder cannot be made.")
            .arg(QDir::toNativeSeparators(path));
    }
    QSaveFile file(path);
    const QByteArray text = playlistText(entries);
    // A short write counts as a failure. The error text is taken first, then the temporary copy is
    // discarded so the old file stays in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Cannot write the playlist \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), error);
    }
    return {};
}

// The write-back happens only for an exact read with entries, so a non-UTF-8 file is never
// rewritten with replacement characters. A file that cannot be reread compares as empty bytes and
// is rewritten, and the write's result is ignored.
PlaylistRead loadPlaylistFile(const QString& path) {
    PlaylistRead result = readPlaylist(path);
    if (result.error.isEmpty() && result.exact && !result.entries.isEmpty()) {
        // Normalised as it was read; a refused write leaves the file as it is.
        if (playlistText(result.entries) != [&path] {
                QFile file(path);
                return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            }()) {
            writePlaylistFile(path, result.entries);
        }
    }
    return result;
}

// The check ignores case: "list.SPL" stays as it is, "list" becomes "list.spl" and "list.pl3"
// becomes "list.pl3.spl".
QString withPlaylistExtension(const QString& name) {
    return name.endsWith(QLatin1String(".spl"), Qt::CaseInsensitive)
               ? name
               : name + QStringLiteral(".spl");
}

bool unfitForPlaylist(const QString& name) {
    // Both characters are refused: reading ends a line at LF and chops a trailing CR from it.
    return name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'));
}

// Only -1 gives nothing; any other value goes to layoutOfTypeIndex as it is.
std::optional<uint32_t> layoutOfEntryType(int type) {
    if (type == -1) {
        return std::nullopt;
    }
    return layoutOfTypeIndex(type);
}

int entryTypeOfLayout(uint32_t layout) {
    // Types are tried from 0 upward, so the lowest type with that code wins.
    for (int type = 0; type <= 2; ++type) {
        if (layoutOfTypeIndex(type) == layout) {
            return type;
        }
    }
    return 0;
}

}  // namespace corvane
