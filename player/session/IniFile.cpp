/*
 * Implements TIniFile by rereading the whole file on every call. Read scans the lines for the
 * section header and then the key. Write edits the line list in memory and saves all of it through
 * QSaveFile. The helpers parse one line at a time and compare names without regard to case.
 */
#include "IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QStringList readLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    // The text is read as UTF-8, and CRLF endings become LF so that the split sees one line per
    // row.
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The empty element left after a final newline is dropped, so a rewrite adds no blank line.
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

// "[name]" gives name; anything else nothing.
std::optional<QString> sectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']'))) {
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    }
    return std::nullopt;
}

// "key=value" gives key (trimmed); lines without "=" and comments nothing.
std::optional<QString> keyName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char(';'))) {
        return std::nullopt;
    }
    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // Here -1 means there is no '=' and 0 means an empty key such as "=x"; neither counts as a
    // key.
    if (equals <= 0) {
        return std::nullopt;
    }
    return trimmed.left(equals).trimmed();
}

QString valueOf(const QString& line) {
    // Splits at the first '=', so "k = a=b" gives "a=b".
    QString value = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
    // Quotes around the whole value are not part of it.
    if (value.size() >= 2 &&
        ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
         (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool same(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<QString> TIniFile::Read(const QString& section, const QString& key) const {
    bool inSection = false;
    for (const QString& line : readLines(path_)) {
        if (const auto name = sectionName(line)) {
            // Every header resets inSection, so a repeated section is searched again and the first
            // matching key wins.
            inSection = same(*name, section);
        } else if (inSection) {
            const auto found = keyName(line);
            if (found && same(*found, key)) {
                return valueOf(line);
            }
        }
    }
    return std::nullopt;
}

bool TIniFile::Write(const QString& section, const QString& key, const QString& value) {
    QStringList lines = readLines(path_);
    const QString entry = key + QLatin1Char('=') + value;
    qsizetype sectionStart = -1;  // line of the header
    qsizetype sectionEnd = -1;    // one past its last non-empty line
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        if (const auto name = sectionName(lines[i])) {
            if (sectionStart >= 0) {
                // Only the first matching section is edited; the next header ends the scan.
                break;
            }
            if (same(*name, section)) {
                sectionStart = i;
                sectionEnd = i + 1;
            }
        } else if (sectionStart >= 0) {
            const auto found = keyName(lines[i]);
            if (found && same(*found, key)) {
                lines[i] = entry;
                done = true;
            } else if (!lines[i].trimmed().isEmpty()) {
                // sectionEnd skips blank lines. With "[a]", "x=1", "", "[b]" a new key goes to
                // index 2, before the blank line.
                sectionEnd = i + 1;
            }
        }
    }
    if (!done) {
        if (sectionStart >= 0) {
            lines.insert(sectionEnd, entry);
        } else {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }

    const QFileInfo info(path_);
    // The parent folder is created first, because the save file is made beside the target.
    if (!QDir().mkpath(info.absolutePath())) {
        return false;
    }
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    // A short write cancels the save and leaves the old file as it was.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
