/*
 * Runs the playlist window: a list view showing a TPlaylist model through a custom delegate, a
 * search box above it, and a File menu plus button grid built from one command table. Adding files
 * asks for a layout through askLayout_ first. Adding a folder scans on a worker thread that a flag
 * can stop. File choosers and error boxes go through the replaceable Dialogs struct. Most edits
 * clear the search box. Playing hands the selected row to play_.
 */
#include "Form8.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QThread>
#include <QVBoxLayout>

#include "session/DroppedFiles.h"
#include "session/MediaFolder.h"
#include "session/Playlist.h"
#include "session/PlaylistFile.h"

namespace {

const QString kSearchPlaceholder = QStringLiteral("Search for files...");

// One entry a line: "3. b.avi", the selection in 166/210/255, the playing
// entry in red, a focus rectangle around the focused line.
class TPlaylistDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // save and restore bracket the pen and font changes so they do not carry over to the next item
    // painted.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->fillRect(option.rect,
                          selected ? QColor(166, 210, 255) : option.palette.base().color());
        painter->setPen(index.data(TPlaylist::PlayingRole).toBool()
                            ? QColor(Qt::red)
                            : option.palette.text().color());
        painter->setFont(option.font);
        // The text is inset 2 pixels on each side, which is why the elision width is the row width
        // minus 4.
        painter->drawText(option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                        option.rect.width() - 4));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.text().color(), 1, Qt::DotLine));
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }
};

}  // namespace

// Every call in this class passes this as the parent; showError also reads that parent's window
// title.
TForm8::Dialogs TForm8::Dialogs::Standard() {
    Dialogs dialogs;
    dialogs.openFiles = [](QWidget* parent) { return QFileDialog::getOpenFileNames(parent); };
    dialogs.openFile = [](QWidget* parent) { return QFileDialog::getOpenFileName(parent); };
    dialogs.folder = [](QWidget* parent) {
        return QFileDialog::getExistingDirectory(parent, QString(), QDir::homePath());
    };
    dialogs.saveFile = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
    dialogs.showError = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, parent->windowTitle(), text);
    };
    return dialogs;
}

// The Qt::Window flag makes the form its own top-level window although it has a parent. playlist_
// is a reference, so the playlist must outlive the form.
TForm8::TForm8(QWidget* parent, TPlaylist& playlist, PlayProc play, AskLayoutProc askLayout,
               FolderTypeProc folderType, Dialogs dialogs)
    : QWidget(parent, Qt::Window),
      playlist_(playlist),
      play_(std::move(play)),
      askLayout_(std::move(askLayout)),
      folderType_(std::move(folderType)),
      dialogs_(std::move(dialogs)),
      list_(new QListView(this)),
      search_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Playlist"));
    setAcceptDrops(true);

    list_->setObjectName(QStringLiteral("ListBox1"));
    list_->setModel(&playlist_);
    list_->setItemDelegate(new TPlaylistDelegate(list_));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Filtering the list catches Return and Enter. Filtering its viewport catches mouse presses,
    // which never reach the list object itself.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
        // The clicked row is made current first, so PlaySelected sees it as current and selected.
        list_->setCurrentIndex(index);
        PlaySelected();
    });
    // The playing entry is selected wherever it was started from.
    connect(&playlist_, &TPlaylist::playingChanged, this, [this](int index) {
        // Indexes outside the list, such as a negative one, leave the selection as it is.
        if (index >= 0 && index < playlist_.count()) {
            list_->setCurrentIndex(playlist_.index(index));
        }
    });

    search_->setObjectName(QStringLiteral("SearchBox"));
    search_->setPlaceholderText(kSearchPlaceholder);
    QPalette palette = search_->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(192, 192, 192));
    search_->setPalette(palette);
    QFont italic = search_->font();
    italic.setItalic(true);
    search_->setFont(italic);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &TForm8::SearchChanged);
    // Return in the search box plays the entry the search made current.
    connect(search_, &QLineEdit::returnPressed, this, &TForm8::PlaySelected);

    // run points to a member to call. button says whether the command also gets a push button
    // beside its menu entry.
    struct Command {
        const char* caption;
        void (TForm8::*run)();
        bool button;
    };
    // "New Playlist" and "Remove All" run the same member. "Close" only hides the window. Six
    // entries get buttons.
    const Command table[] = {
        {"Add Files", &TForm8::AddFiles, true},
        {"Add Folder", &TForm8::AddFolderClick, true},
        {"Remove Item", &TForm8::RemoveItem, true},
        {"Remove All", &TForm8::RemoveAll, true},
        {"New Playlist", &TForm8::RemoveAll, false},
        {"Open Playlist", &TForm8::OpenPlaylist, true},
        {"Save Playlist", &TForm8::SavePlaylist, true},
        {"Close", &QWidget::hide, false},
    };
    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("File"));
    auto* buttons = new QGridLayout;
    int buttonCount = 0;
    for (const Command& command : table) {
        auto* action = new QAction(QString::fromLatin1(command.caption), this);
        // commands_ keeps each action so Command() can find it by caption.
        connect(action, &QAction::triggered, this, command.run);
        file->addAction(action);
        commands_ << action;
        if (command.button) {
            auto* button = new QPushButton(action->text(), this);
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            // The button follows its action's enabled state, so disabling "Add Folder" during a
            // scan greys its button too.
            connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
            // Buttons fill a grid three wide. The sixth, with count 5, lands at row 1, column 2.
            buttons->addWidget(button, buttonCount / 3, buttonCount % 3);
            ++buttonCount;
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menuBar);
    layout->addWidget(search_);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(360, 420);
}

TForm8::~TForm8() {
    // The scan thread holds the address of stopScan_, so it is stopped and joined before the form
    // goes away.
    StopFolderScan();
}

// Exact caption match over the actions; an unknown caption gives nullptr.
QAction* TForm8::Command(const QString& caption) const {
    for (QAction* action : commands_) {
        if (action->text() == caption) {
            return action;
        }
    }
    return nullptr;
}

void TForm8::LoadPlaylistFile(const QString& path) {
    // Load returns error text, empty on success.
    const QString error = playlist_.Load(path);
    if (!error.isEmpty()) {
        dialogs_.showError(this, error);
    }
}

void TForm8::PlaySelected() {
    const QModelIndex current = list_->currentIndex();
    // A row that is current but not selected does not play.
    if (current.isValid() && list_->selectionModel()->isSelected(current)) {
        play_(current.row());
    }
    // Repaints so the delegate's red playing mark follows the change.
    list_->viewport()->update();
}

bool TForm8::AddWithLayout(const QStringList& names) {
    // Returns false without asking for a layout when names is empty, and false if the layout
    // question is cancelled. Otherwise it returns true, even if some names were refused.
    if (names.isEmpty()) {
        return false;
    }
    const std::optional<uint32_t> layout = askLayout_();
    if (!layout) {
        return false;
    }
    ResetSearch();
    ShowRefused(playlist_.AppendFiles(names, corvane::entryTypeOfLayout(*layout)));
    return true;
}

void TForm8::AddFiles() {
    // The layout first, then the files.
    const std::optional<uint32_t> layout = askLayout_();
    if (!layout) {
        return;
    }
    const QStringList names = dialogs_.openFiles(this);
    ResetSearch();
    ShowRefused(playlist_.AppendFiles(names, corvane::entryTypeOfLayout(*layout)));
}

void TForm8::AddFolderClick() {
    const QString folder = dialogs_.folder(this);
    if (!folder.isEmpty()) {
        AddFolder(folder);
    }
}

bool TForm8::addingFolder() const {
    return scan_ != nullptr;
}

void TForm8::AddFolder(const QString& folder) {
    // Only one scan at a time; a call during a scan does nothing.
    if (scan_) {
        return;
    }
    ResetSearch();
    // Without a folderType_ callback, the type passed to AppendFiles is -1.
    const int type = folderType_ ? folderType_() : -1;
    stopScan_ = false;
    // The found list is shared by the thread's body and the finished handler, so it lives until
    // both are done.
    auto found = std::make_shared<QStringList>();
    scan_ = QThread::create(
        [folder, found, stop = &stopScan_] { *found = corvane::mediaFilesBelow(folder, stop); });
    Command(QStringLiteral("Add Folder"))->setEnabled(false);
    // With this as context, the handler runs in the form's thread, not the scan thread. If a stop
    // was requested, the results are dropped.
    connect(scan_, &QThread::finished, this, [this, found, type] {
        scan_->deleteLater();
        scan_ = nullptr;
        Command(QStringLiteral("Add Folder"))->setEnabled(true);
        if (stopScan_) {
            return;
        }
        ShowRefused(playlist_.AppendFiles(*found, type));
        emit folderAdded(static_cast<int>(found->size()));
    });
    scan_->start();
}

void TForm8::StopFolderScan() {
    if (scan_) {
        // Raising the flag before waiting lets the scan see the request; the wait keeps the thread
        // from outliving stopScan_.
        stopScan_ = true;
        scan_->wait();
        delete scan_;
        scan_ = nullptr;
    }
}

void TForm8::RemoveItem() {
    // The selected current row is removed. With no selection and exactly one entry, that entry
    // goes. Otherwise nothing is removed.
    const QModelIndex current = list_->currentIndex();
    if (current.isValid() && list_->selectionModel()->isSelected(current)) {
        playlist_.RemoveAt(current.row());
    } else if (playlist_.count() == 1) {
        playlist_.RemoveAt(0);
    }
    ResetSearch();
}

void TForm8::RemoveAll() {
    playlist_.Clear();
    ResetSearch();
}

void TForm8::OpenPlaylist() {
    const QString name = dialogs_.openFile(this);
    if (!name.isEmpty()) {
        LoadPlaylistFile(name);
    }
}

void TForm8::SavePlaylist() {
    const QString name =
        dialogs_.saveFile(this, QStringLiteral("Select the path to save the playlist..."),
                          QStringLiteral("Tavvo-Player Playlist (*.spl)"));
    if (name.isEmpty()) {
        return;
    }
    // The name passes through withPlaylistExtension before saving. A save error is shown, as on
    // load.
    const QString error = playlist_.Save(corvane::withPlaylistExtension(name));
    if (!error.isEmpty()) {
        dialogs_.showError(this, error);
    }
}

void TForm8::SearchChanged(const QString& text) {
    QFont font = search_->font();
    // Italic only while empty, so the placeholder is italic and typed text is not.
    font.setItalic(text.isEmpty());
    search_->setFont(font);
    const int match = playlist_.Search(text);
    // A negative result leaves the current row where it is.
    if (match >= 0) {
        list_->setCurrentIndex(playlist_.index(match));
        list_->scrollTo(playlist_.index(match));
    }
}

void TForm8::ResetSearch() {
    // Clearing fires textChanged, so SearchChanged also restores the italic font.
    search_->clear();
}

void TForm8::ShowRefused(const QStringList& refused) {
    if (refused.isEmpty()) {
        return;
    }
    QStringList shown;
    for (const QString& name : refused) {
        // simplified turns each line break and whitespace run into one space, so "a\nb.avi" is
        // listed as "a b.avi".
        shown << name.simplified();
    }
    dialogs_.showError(this,
                       QStringLiteral("A name with a line break cannot be kept in a playlist; "
                                      "not added:\n%1")
                           .arg(shown.join(QLatin1Char('\n'))));
}

void TForm8::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags carrying URLs are accepted.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TForm8::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Non-local URLs are skipped. If no names remain, AddWithLayout returns without asking for
        // a layout.
        if (url.isLocalFile()) {
            names << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    AddWithLayout(corvane::droppedMediaNames(names));
}

void TForm8::mousePressEvent(QMouseEvent* event) {
    ResetSearch();
    QWidget::mousePressEvent(event);
}

bool TForm8::eventFilter(QObject* watched, QEvent* event) {
    // Viewport presses clear the search but still pass through, so the click selects as usual.
    // Return and Enter on the list play the selection and are consumed.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress) {
        ResetSearch();
    } else if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PlaySelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
