/*
 * Finds and parses the update file. The address comes from the environment or the web host.
 * readUpdateFile turns the downloaded text into a version and release notes, and decides what the
 * Updates page and the message box show. updateCheckFailedText words a check that failed.
 */
#include "UpdateFile.h"

namespace corvane {

QUrl updateFileUrl() {
    const QString custom = qEnvironmentVariable("CORVANE_UPDATE_URL");
    // An empty variable counts as unset, so the web host's file is used.
    if (!custom.isEmpty()) {
        return QUrl(custom);
    }
    return QUrl(QStringLiteral(CORVANE_WEB_HOST "/downloads/Tavvoplayerupdate.ini"));
}

std::optional<UpdateAnswer> readUpdateFile(const QString& text) {
    // Splitting on '\n' and then chopping a trailing '\r' lets files with CRLF endings read the
    // same as LF ones. split always gives at least one entry, so lines.first() has something even
    // for empty text.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    // QString::toInt (Qt 6.4) reads only up to a NUL: "1700\0junk" would
    // count as 1700.
    const QString first = lines.first().trimmed();
    bool ok = false;
    // trimmed() lets " 1700 " parse as 1700. A value such as "1.7" fails, and the page is left
    // alone.
    const int version = first.toInt(&ok, 10);
    if (!ok || first.contains(QChar::Null)) {
        return std::nullopt;
    }
    lines.removeFirst();
    UpdateAnswer answer;
    answer.version = version;
    answer.notes = lines;
    // Example: 1700 > 1600 counts as newer, while 1600 itself does not.
    answer.newer = version > kThisVersion;
    if (!answer.newer) {
        answer.pageText = QStringLiteral("No updates found");
        return answer;
    }
    answer.pageText = lines.join(QLatin1Char('\n'));
    answer.announcement = QStringLiteral("New version released");
    // Every note line is appended, empty ones too, so a trailing newline in the file ends the
    // announcement with an empty line.
    for (const QString& line : lines) {
        answer.announcement += QLatin1Char('\n') + line;
    }
    return answer;
}

QString updateCheckFailedText(const QString& reason) {
    return QStringLiteral("Could not check for updates: %1").arg(reason);
}

}  // namespace corvane
