// The player's INI store on a copy of any file. The first three lines of the
// input are a section, a key and a value; the rest is the file. What is
// written is read back, and a file written to stays readable.
#include <QByteArray>
#include <QString>

#include "IniFile.h"
#include "fuzz_check.h"
#include "scratch_file.h"
#include "targets.h"

namespace nerlafuzz {
namespace {

QByteArray takeLine(QByteArray& input) {
    const qsizetype end = input.indexOf('\n');
    const QByteArray line = end < 0 ? input : input.left(end);
    input = end < 0 ? QByteArray() : input.mid(end + 1);
    return line;
}

bool hasBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// What a read gives for a value written as it stands: trimmed, without
// quotes around the whole of it.
QString asRead(const QString& value) {
    QString read = value.trimmed();
    if (read.size() >= 2 &&
        ((read.startsWith(QLatin1Char('"')) && read.endsWith(QLatin1Char('"'))) ||
         (read.startsWith(QLatin1Char('\'')) && read.endsWith(QLatin1Char('\''))))) {
        read = read.mid(1, read.size() - 2);
    }
    return read;
}

}  // namespace

int iniFile(const uint8_t* data, size_t size) {
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString section = QString::fromUtf8(takeLine(input));
    const QString key = QString::fromUtf8(takeLine(input));
    const QString value = QString::fromUtf8(takeLine(input));
    TIniFile ini(scratchFile(input, QStringLiteral("fuzz.ini")));

    (void)ini.Read(section, key);
    // Keys a line can hold: trimmed, without "=", not a comment or a header.
    const bool fit = !hasBreak(section) && section.trimmed() == section && !hasBreak(key) &&
                     !key.isEmpty() && key.trimmed() == key && !key.contains(QLatin1Char('=')) &&
                     !key.startsWith(QLatin1Char(';')) && !key.startsWith(QLatin1Char('[')) &&
                     !hasBreak(value);
    if (!fit) {
        return 0;
    }
    FUZZ_CHECK(ini.Write(section, key, value));
    const auto read = ini.Read(section, key);
    FUZZ_CHECK(read && *read == asRead(value));
    return 0;
}

}  // namespace nerlafuzz
