/*
 * Copies fuzz bytes into a named file inside one temporary folder shared by the whole process, and
 * reads files back; failing to make or fill the file aborts.
 */
#include "scratch_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

namespace nerlafuzz {

QString scratchFile(const QByteArray& bytes, const QString& name) {
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::abort();
    }
    const QString path = folder.filePath(name);
    QFile file(path);
    // Truncate keeps no bytes from an earlier, longer input under the same name.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        std::abort();
    }
    return path;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace nerlafuzz
