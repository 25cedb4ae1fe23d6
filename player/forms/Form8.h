// The playlist window: its list of entries, each with its layout type.
// Created at start; a playlist named on the command line is loaded into it
// and its first entry played.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>

class QListWidget;

class TForm8 : public QWidget {
    Q_OBJECT
  public:
    // Plays a file with a layout code (the main window's OpenFile).
    using OpenFileProc = std::function<bool(const QString&, uint32_t)>;
    // Asks the layout of an entry without one (the input-type dialog).
    using AskLayoutProc = std::function<uint32_t()>;

    TForm8(QWidget* parent, OpenFileProc openFile, AskLayoutProc askLayout);

    // Appends the entries of a playlist file.
    void LoadPlaylistFile(const QString& path);
    // Plays entry `index`; false when it cannot be opened.
    bool PlayEntry(int index);

    QListWidget* ListBox1() const { return list_; }
    const QStringList& itemsType() const { return types_; }
    int itemIndex() const { return itemIndex_; }

  private:
    QListWidget* list_;
    QStringList types_;
    int itemIndex_ = -1;
    OpenFileProc openFile_;
    AskLayoutProc askLayout_;
};
