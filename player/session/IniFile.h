// An INI file read and written with the semantics of the Windows
// private-profile functions: sections and keys matched without regard to
// case, values trimmed, every write straight to the file. A write replaces
// the file atomically (temporary file, then rename), so a crash mid-write
// never leaves a truncated file.
#pragma once

#include <QString>
#include <optional>

class TIniFile {
  public:
    explicit TIniFile(QString path) : path_(std::move(path)) {}

    const QString& FileName() const { return path_; }

    // The value, or nothing when the section or key is missing (or the file
    // cannot be read).
    std::optional<QString> Read(const QString& section, const QString& key) const;
    // Sets the key (adding the section and key at their ends when missing)
    // and replaces the file; false when the file cannot be written.
    bool Write(const QString& section, const QString& key, const QString& value);

  private:
    QString path_;
};
