/*
 * Builds the main window's menu bar, the video area's context menu and the 3D button's menu, and
 * connects each item to a slot on the form or a method on the core. The constructor builds the
 * menu bar first and the popups second, because the popups reuse actions and texts kept from the
 * menu bar. Stream and DVD submenus are filled by helper objects that are given a function
 * returning the session's channel, not a fixed channel. Items whose side windows do not exist yet
 * start disabled until the matching Enable call. Device items are added later, once, by
 * AddDeviceMenus.
 */
#include "PlayerMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "FormPlayer.h"
#include "session/PlayerCore.h"
#include "widgets/DeviceMenus.h"
#include "widgets/DvdMenus.h"
#include "widgets/StreamMenus.h"
#include "widgets/ViewModeMenus.h"

namespace {

// Parses a portable key text such as "Ctrl+1" into the action's shortcut and returns the same
// action, so it can wrap an addAction call inline.
QAction* withShortcut(QAction* action, const char* keys) {
    action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
    return action;
}

}  // namespace

// Parented to the form, so Qt deletes it with the window; the form, core and view mode references
// it keeps must stay valid that long.
TPlayerMenus::TPlayerMenus(TFormPlayer& form, TPlayerCore& core, TViewModeMenus& viewModes)
    : QObject(&form), form_(form), core_(core), viewModes_(viewModes) {
    // Both lambdas capture the core by reference and read the session's channel each time they are
    // called, so the menus use whatever channel the session holds at that moment.
    streamMenus_ = new TStreamMenus([&core] { return core.session().channel(); }, this);
    dvdMenus_ = new TDvdMenus([&core] { return core.session().channel(); }, this);
    // Order matters: BuildPopups reads openTB_, openSBS_ and openDvd_, which stay null until
    // BuildMenuBar has run.
    BuildMenuBar(*form.menuBar());
    BuildPopups();
}

void TPlayerMenus::BuildMenuBar(QMenuBar& bar) {
    QMenu* file = bar.addMenu(QStringLiteral("File"));
    // Kept so AddDeviceMenus can insert device items into this menu later.
    fileMenu_ = file;
    QMenu* openFile = file->addMenu(QStringLiteral("Open File"));
    openTB_ =
        withShortcut(openFile->addAction(QStringLiteral("Open 3D Top/Bottom video file..."), &form_,
                                         &TFormPlayer::Open3DTopBottomvideofile1Click),
                     "Ctrl+1");
    openSBS_ =
        withShortcut(openFile->addAction(QStringLiteral("Open 3D Left/Right(SBS) video file..."),
                                         &form_, &TFormPlayer::Open3DLeftRightSBSvideofile1Click),
                     "Ctrl+2");
    withShortcut(openFile->addAction(QStringLiteral("Open 2D file..."), &form_,
                                     &TFormPlayer::Open2Dfile1Click),
                 "Ctrl+D");
    file->addAction(QStringLiteral("Open Blu-Ray"), &form_, &TFormPlayer::OpenBluRay1Click);
    // Kept because the context menu adds this same action rather than a copy.
    openDvd_ = file->addAction(QStringLiteral("Open DVD"), &form_, &TFormPlayer::OpenDVD1Click);
    file->addAction(QStringLiteral("Open URL..."), &form_, &TFormPlayer::OpenURL1Click);
    // Kept as the insertion point for the device items, which go just before it.
    loadSubtitle_ =
        file->addAction(QStringLiteral("Load Subtitle"), &form_, &TFormPlayer::LoadSubtitle1Click);
    file->addSeparator();
    withShortcut(file->addAction(QStringLiteral("Close Current Media"), &form_,
                                 &TFormPlayer::CloseCurrentMedia1Click),
                 "Ctrl+C");

    QMenu* options = bar.addMenu(QStringLiteral("Options"));
    viewModeMenu_ = options->addMenu(QStringLiteral("View Mode"));
    viewModes_.fillMainMenu(viewModeMenu_);
    // Filled now but disabled; it is reached through ViewModeMenu() to be enabled elsewhere.
    viewModeMenu_->setEnabled(false);
    withShortcut(
        options->addAction(QStringLiteral("Increase Rate"), &core_, &TPlayerCore::IncreaseRate),
        "Ctrl+Up");
    withShortcut(
        options->addAction(QStringLiteral("Decrease Rate"), &core_, &TPlayerCore::DecreaseRate),
        "Ctrl+Down");
    withShortcut(options->addAction(QStringLiteral("Reset Rate"), &core_, &TPlayerCore::ResetRate),
                 "Ctrl+L");
    BuildAfterPlayback(options);
    options->addSeparator();
    playlistAction_ =
        options->addAction(QStringLiteral("Playlist"), &form_, &TFormPlayer::Playlist1Click);
    playlistAction_->setCheckable(true);
    // Checkable, but disabled until EnablePlaylist is called once the playlist window exists; the
    // same holds for the next two items.
    playlistAction_->setEnabled(false);
    equalizerAction_ =
        options->addAction(QStringLiteral("Equalizer"), &form_, &TFormPlayer::Equalizer1Click);
    equalizerAction_->setCheckable(true);
    equalizerAction_->setEnabled(false);
    colorAction_ = options->addAction(QStringLiteral("Video Color Controls"), &form_,
                                      &TFormPlayer::VideoColorControls1Click);
    colorAction_->setEnabled(false);
    streamsMenu_ = options->addMenu(QStringLiteral("Streams"));
    streamMenus_->fillStreamsMenu(streamsMenu_);
    streamsMenu_->setEnabled(false);
    // The same TDvdMenus object fills both this submenu and the context menu's "DVD" submenu.
    dvdMenus_->fill(options->addMenu(QStringLiteral("DVD")));
    fileInfo_ = withShortcut(
        options->addAction(QStringLiteral("File Info"), &form_, &TFormPlayer::FileInfo1Click),
        "F2");
    preferencesAction_ =
        options->addAction(QStringLiteral("Preferences"), &form_, &TFormPlayer::Preferences1Click);
    preferencesAction_->setEnabled(false);
    withShortcut(options->addAction(QStringLiteral("Exit"), &form_, &QWidget::close), "Ctrl+X");

    QMenu* about = bar.addMenu(QStringLiteral("About"));
    about->addAction(QStringLiteral("Contact Us / Report a bug"), &form_,
                     &TFormPlayer::ContactUs1Click);
    about->addAction(QStringLiteral("Check For Updates"), &form_,
                     &TFormPlayer::CheckForUpdates1Click);
    about->addAction(QStringLiteral("About"), &form_, [this] {
        QMessageBox::information(
            &form_, QStringLiteral("About"),
            QStringLiteral("Tavvo-Video Player\nVersion %1").arg(QStringLiteral(CORVANE_VERSION)));
    });
}

void TPlayerMenus::BuildAfterPlayback(QMenu* options) {
    QMenu* menu = options->addMenu(QStringLiteral("After Playback"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    // The array position of each caption is cast to TAfterPlayback, so these nine captions must
    // stay in the enum's order; AfterPlaybackAction relies on the same order.
    const char* captions[] = {"Do Nothing",
                              "Shutdown the computer",
                              "Restart the computer",
                              "Play next file in playlist",
                              "Loop Current file Playback",
                              "Close the player",
                              "------Playlist------",
                              "Play all files from playlist and close",
                              "Loop Playlist"};
    for (int i = 0; i < 9; ++i) {
        QAction* item = menu->addAction(QString::fromLatin1(captions[i]));
        const auto position = static_cast<TAfterPlayback>(i);
        // The "------Playlist------" entry is a heading, not a choice: it is neither checkable nor
        // enabled.
        item->setCheckable(position != TAfterPlayback::PlaylistCaption);
        // The caption is never chosen.
        item->setEnabled(position != TAfterPlayback::PlaylistCaption);
        // Only checkable items join the exclusive group, so the heading can never become the
        // checked choice.
        if (item->isCheckable()) {
            group->addAction(item);
        }
        // Every item, the heading included, gets a handler, but a disabled action cannot be
        // triggered, so only the eight real choices reach SetAfterPlayback.
        connect(item, &QAction::triggered, &core_,
                [this, position] { core_.transport().SetAfterPlayback(position); });
        afterPlayback_ << item;
    }
    // "Do Nothing" starts checked; setChecked does not emit triggered, so the core is not told
    // about it here.
    afterPlayback_.first()->setChecked(true);
}

void TPlayerMenus::BuildPopups() {
    // The video area's context menu repeats the open commands.
    popupMenu1_ = new QMenu(&form_);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* open3D = popupMenu1_->addMenu(QStringLiteral("Open 3D Movie File"));
    // New actions with the menu bar's texts but without their shortcuts, so each key is bound only
    // once, in the menu bar.
    open3D->addAction(openTB_->text(), &form_, &TFormPlayer::Open3DTopBottomvideofile1Click);
    open3D->addAction(openSBS_->text(), &form_, &TFormPlayer::Open3DLeftRightSBSvideofile1Click);
    popupMenu1_->addAction(QStringLiteral("Open 2D Movie File"), &form_,
                           &TFormPlayer::Open2Dfile1Click);
    popupMenu1_->addAction(QStringLiteral("Open URL"), &form_, &TFormPlayer::OpenURL1Click);
    // The menu bar's own "Open DVD" action, so its state is shared between both menus.
    popupMenu1_->addAction(openDvd_);
    popupMenu1_->addSeparator();
    QMenu* contextViewMode = popupMenu1_->addMenu(QStringLiteral("View Mode"));
    viewModes_.fillContextMenu(contextViewMode);
    popupMenu1_->addSeparator();
    streamMenus_->fillContextMenu(popupMenu1_);
    dvdMenus_->fill(popupMenu1_->addMenu(QStringLiteral("DVD")));
    popupMenu1_->addSeparator();
    contextOptions_ =
        popupMenu1_->addAction(QStringLiteral("Options"), &form_, &TFormPlayer::Preferences1Click);
    contextOptions_->setEnabled(false);

    popupMenu2_ = new QMenu(&form_);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    // The 3D button's menu holds only the view modes, filled in that button's own format.
    viewModes_.fillButtonMenu(popupMenu2_);
}

// Breadth-first walk over the menu bar: a submenu's actions are appended to the queue and only
// leaf actions with a non-empty shortcut are collected, each once. For example, "File Info" (F2)
// is found as soon as the Options menu is opened, but "Open 2D file..." (Ctrl+D) only after File >
// Open File has been expanded.
QList<QAction*> TPlayerMenus::shortcutActions() const {
    QList<QAction*> found;
    QList<QAction*> pending = form_.menuBar()->actions();
    while (!pending.isEmpty()) {
        QAction* action = pending.takeFirst();
        if (action->menu()) {
            pending << action->menu()->actions();
        } else if (!action->shortcut().isEmpty() && !found.contains(action)) {
            found << action;
        }
    }
    return found;
}

QAction* TPlayerMenus::AfterPlaybackAction(TAfterPlayback position) const {
    // QList::value returns nullptr for an index outside the nine items.
    return afterPlayback_.value(static_cast<int>(position));
}

void TPlayerMenus::EnablePlaylist() const {
    playlistAction_->setEnabled(true);
}

void TPlayerMenus::EnableEqualizer() const {
    equalizerAction_->setEnabled(true);
}

void TPlayerMenus::EnableColors() const {
    colorAction_->setEnabled(true);
}

void TPlayerMenus::EnablePreferences() const {
    preferencesAction_->setEnabled(true);
    // Preferences can be opened from both the Options menu and the context menu, so both items are
    // enabled together.
    contextOptions_->setEnabled(true);
}

void TPlayerMenus::AddDeviceMenus(const QStringList& devices) {
    // Later calls do nothing, so only the first device list is ever shown.
    if (deviceMenus_) {
        return;
    }
    deviceMenus_ = new TDeviceMenus(
        devices, [this](int number, const QString& name) { core_.OpenDevice(number, name); }, this);
    // After the other open commands: before "Load Subtitle", and before the
    // context menu's first separator.
    deviceMenus_->fillMenu(fileMenu_, loadSubtitle_);
    // The first separator of the context menu is the one that follows "Open DVD", so device items
    // land after the open commands.
    QAction* openEnd = nullptr;
    for (QAction* action : popupMenu1_->actions()) {
        if (action->isSeparator()) {
            openEnd = action;
            break;
        }
    }
    deviceMenus_->fillMenu(popupMenu1_, openEnd);
}
