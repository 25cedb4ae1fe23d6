// The playlist window: the playlist's entries drawn one per line, its
// commands as buttons and in its "File" menu, a search box, dropped files.
// Created at start; closing it only hides it.
#pragma once

#include <QStringList>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QLineEdit;
class QListView;
class QThread;
class TPlaylist;

class TForm8 : public QWidget {
    Q_OBJECT
  public:
    // Plays entry `index` (the core's PlayEntry).
    using PlayProc = std::function<bool(int)>;
    // The input-type dialog: a layout code, nothing when closed without its button.
    using AskLayoutProc = std::function<std::optional<uint32_t>()>;
    // The type of entries "Add Folder" appends (the preferences' list).
    using FolderTypeProc = std::function<int()>;

    // The file dialogs and messages the commands use (tests give their own).
    struct Dialogs {
        std::function<QStringList(QWidget*)> openFiles;
        std::function<QString(QWidget*)> openFile;
        std::function<QString(QWidget*)> folder;  // empty when cancelled
        std::function<QString(QWidget*, const QString& title, const QString& filter)> saveFile;
        std::function<void(QWidget*, const QString& text)> showError;
        static Dialogs Standard();
    };

    TForm8(QWidget* parent, TPlaylist& playlist, PlayProc play, AskLayoutProc askLayout,
           FolderTypeProc folderType, Dialogs dialogs = Dialogs::Standard());
    ~TForm8() override;

    // Appends a playlist file's entries; a refused file is shown.
    void LoadPlaylistFile(const QString& path);
    // Plays the selected entry (double-click, Enter).
    void PlaySelected();
    // Appends names with one layout asked once; false when cancelled.
    bool AddWithLayout(const QStringList& names);
    // Appends the media files below a folder, found off the user-interface
    // thread; `folderAdded` follows.
    void AddFolder(const QString& folder);
    bool addingFolder() const;

    QListView* ListBox1() const { return list_; }
    QLineEdit* SearchBox() const { return search_; }
    // The command's action (its button and "File" menu item share it).
    QAction* Command(const QString& caption) const;

  signals:
    void folderAdded(int count);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddFiles();
    void AddFolderClick();
    void RemoveItem();
    void RemoveAll();
    void OpenPlaylist();
    void SavePlaylist();
    void SearchChanged(const QString& text);
    void ResetSearch();
    void ShowRefused(const QStringList& refused);
    void StopFolderScan();

    TPlaylist& playlist_;
    PlayProc play_;
    AskLayoutProc askLayout_;
    FolderTypeProc folderType_;
    Dialogs dialogs_;
    QListView* list_;
    QLineEdit* search_;
    QList<QAction*> commands_;
    QThread* scan_ = nullptr;
    std::atomic_bool stopScan_{false};
};
