// The update check's answer: any downloaded body, decoded as the download
// decodes it and read as the "Updates" page reads it. Demands: the text is
// trimmed; a first line of plain digits gives its number and one that holds
// anything else is refused; the notes are the lines after it; the page text
// and announcement follow from whether the version is newer.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "fuzz_check.h"
#include "platform/BodyText.h"
#include "session/UpdateFile.h"
#include "targets.h"

namespace nerlafuzz {
namespace {

// The first line as the reader sees it, and whether it is a sign and at
// most nine digits (a number an int holds) or holds any other character.
enum class FirstLine { Number, Other, Unsure };

FirstLine classify(const QString& line, int& number) {
    const QString trimmed = line.trimmed();
    int digits = 0;
    bool other = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ++digits;
        } else if (i != 0 || (c != QLatin1Char('+') && c != QLatin1Char('-'))) {
            other = true;
        }
    }
    if (other || digits == 0) {
        return FirstLine::Other;
    }
    if (digits > 9) {
        return FirstLine::Unsure;
    }
    number = 0;
    for (const QChar c : trimmed) {
        if (c.isDigit()) {
            number = number * 10 + (c.unicode() - '0');
        }
    }
    if (trimmed.startsWith(QLatin1Char('-'))) {
        number = -number;
    }
    return FirstLine::Number;
}

}  // namespace

int updateCheck(const uint8_t* data, size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = bodyText(body);
    FUZZ_CHECK(text == text.trimmed());
    FUZZ_CHECK(text.isEmpty() || !text.front().isSpace());

    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    const auto answer = corvane::readUpdateFile(text);
    int number = 0;
    switch (classify(lines.first(), number)) {
        case FirstLine::Number:
            FUZZ_CHECK(answer && answer->version == number);
            break;
        case FirstLine::Other:
            FUZZ_CHECK(!answer);
            break;
        case FirstLine::Unsure:
            break;
    }
    if (!answer) {
        return 0;
    }
    FUZZ_CHECK(answer->notes == lines.mid(1));
    for (const QString& note : answer->notes) {
        FUZZ_CHECK(!note.contains(QLatin1Char('\n')));
    }
    FUZZ_CHECK(answer->newer == (answer->version > corvane::kThisVersion));
    if (answer->newer) {
        FUZZ_CHECK(answer->pageText == answer->notes.join(QLatin1Char('\n')));
        FUZZ_CHECK(answer->announcement.startsWith(QStringLiteral("New version released")));
        FUZZ_CHECK(answer->announcement.count(QLatin1Char('\n')) >=
                   static_cast<qsizetype>(answer->notes.size()));
    } else {
        FUZZ_CHECK(answer->pageText == QStringLiteral("No updates found"));
        FUZZ_CHECK(answer->announcement.isEmpty());
    }
    return 0;
}

}  // namespace nerlafuzz
