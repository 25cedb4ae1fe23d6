// A file in a temporary folder of the process's own, for targets that read
// and write files: the fuzzed bytes are always a copy.
#pragma once

#include <QByteArray>
#include <QString>

namespace nerlafuzz {

// The path of a file in the folder, written with `bytes`.
QString scratchFile(const QByteArray& bytes, const QString& name);

// The file's bytes now.
QByteArray fileBytes(const QString& path);

}  // namespace nerlafuzz
