/*
 * The main player window owns the player core and arranges the video panel, which stacks a
 * background picture and the video host over each other. It also holds the control bar, the menus,
 * the full-screen helper and the taskbar buttons. The core reports back through this window's
 * Show/Set methods, which forward to the control bar, the taskbar, the overlay and message boxes.
 * Mouse and key input on the panel, picture, host and bar is routed through eventFilter into
 * DVD-menu calls, seeks, volume, full screen and window dragging. The playlist, effects, colour,
 * preferences and full-screen windows are attached later through their setters, and StartEngine
 * has to follow construction because it hands the engine this window's native handle.
 */
#include "FormPlayer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "ControlBar.h"
#include "Form10.h"
#include "Form4.h"
#include "Form6.h"
#include "Form7.h"
#include "Form9.h"
#include "FormFileInfo.h"
#include "FormVideoWindow.h"
#include "FullScreen.h"
#include "PlayerMenus.h"
#include "Preferences.h"
#include "VideoWindow.h"
#include "platform/DesktopTaskbar.h"
#include "platform/IdleInhibitor.h"
#include "platform/LogindPower.h"
#include "platform/Mpris.h"
#include "platform/TaskbarMgr.h"
#include "platform/TaskbarTabMgr.h"
#include "platform/WindowSystemFlush.h"
#include "session/AudioFormatWatch.h"
#include "session/DroppedFiles.h"
#include "session/DvdMenu.h"
#include "session/FirstFrameReport.h"
#include "session/OpenFlags.h"
#include "session/PreferencesState.h"
#include "session/ProductPages.h"
#include "session/TimeText.h"
#include "session/unitLanguage.h"
#include "widgets/DvdMenus.h"
#include "widgets/FormMagnet.h"
#include "widgets/PlumoButton.h"
#include "widgets/PngSlider.h"
#include "widgets/StreamMenus.h"
#include "widgets/StyleSheet.h"
#include "widgets/ViewModeMenus.h"

using namespace corvane;

TFormPlayer::TFormPlayer(TLanguage& language, const QString& programFolder, IPowerControl* power,
                         ITaskbarList* taskbar)
    : language_(language), programFolder_(programFolder), inhibitor_(new TIdleInhibitor(this)) {
    setObjectName(QStringLiteral("FormPlayer"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player"));
    resize(kFirstSize);

    // When no power control is supplied, a TLogindPower is made and owned here, and the core is
    // handed it by reference.
    if (!power) {
        logind_ = std::make_unique<TLogindPower>();
        power = logind_.get();
    }
    core_ = new TPlayerCore(*this, *this, *power, this);
    viewModes_ = new TViewModeMenus(core_->view(), this);
    magnet_ = new TFormMagnet(this, true);
    connect(&session(), &TMediaSession::volumeChanged, this, &TFormPlayer::VolumeChanged);
    connect(&core_->view(), &TViewControl::nvidiaChosen, this, &TFormPlayer::NVidiaChosen);
    connect(core_, &TPlayerCore::engineMessage, this, &TFormPlayer::ShowEngineMessage);
    connect(core_, &TPlayerCore::seekRefused, this, &TFormPlayer::SeekRefused);
    connect(&transport(), &TTransport::rateChanged, this,
            [this](double rate) { SetOverlay(QStringLiteral("Rate: %1").arg(rate, 0, 'f', 1)); });
    connect(&core_->view(), &TViewControl::changed, this, &TFormPlayer::ShowViewChange);
    BuildTaskbar(taskbar);
    mpris_ = new TMpris(*core_, *this, this);
    connect(&transport(), &TTransport::stateCommanded, mpris_, &TMpris::Refresh);
    connect(&transport(), &TTransport::rateChanged, mpris_, &TMpris::Refresh);
    connect(&session(), &TMediaSession::channelChanged, mpris_, &TMpris::Refresh);
    // A new channel re-enables the seek bar that SeekRefused disabled.
    connect(&session(), &TMediaSession::channelChanged, this, [this] { Bar()->setEnabled(true); });

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("PlayerArea"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    panel1_ = new QFrame(central);
    panel1_->setObjectName(QStringLiteral("Panel1"));
    panel1_->setMinimumSize(0, 0);
    panel1_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The background picture and the video host share the whole panel.
    auto* panelLayout = new QStackedLayout(panel1_);
    // StackAll keeps every page visible at once, so the video host added later lies over the
    // picture instead of replacing it.
    panelLayout->setStackingMode(QStackedLayout::StackAll);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    image1_ = new QLabel(panel1_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(QPixmap::fromImage(skin("background")));
    image1_->setScaledContents(true);
    image1_->setMinimumSize(0, 0);
    // The Ignored size policy keeps the picture's pixel size from setting the window's minimum,
    // and scaled contents stretch the picture to fill the panel.
    image1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // Tracking delivers moves without a button held, so eventFilter can pass hover positions to
    // the DVD menu.
    image1_->setMouseTracking(true);
    image1_->installEventFilter(this);
    panelLayout->addWidget(image1_);
    panel1_->installEventFilter(this);
    column->addWidget(panel1_, 1);
    menus_ = new TPlayerMenus(*this, *core_, *viewModes_);
    connect(core_, &TPlayerCore::devicesListed, menus_,
            [this](const QStringList& captureDevices) { menus_->AddDeviceMenus(captureDevices); });
    // Every open lists the new channel's streams, and an open File Info
    // window shows the new medium.
    connect(&session(), &TMediaSession::followedUp, menus_->StreamMenus(),
            &TStreamMenus::SetStreamsInfo);
    connect(&session(), &TMediaSession::followedUp, this, [this] {
        if (auto* info = qobject_cast<TFormFileInfo*>(fileInfo_.data())) {
            info->Fill();
        }
    });
    // Another sound stream may bring another format: the equaliser reads it
    // anew once it reaches the channel.
    auto* formatWatch = new TAudioFormatWatch(this);
    connect(menus_->StreamMenus(), &TStreamMenus::streamEnabled, this,
            [this, formatWatch](int group) {
                // Only stream group 1 starts the format watch; other groups leave the equaliser
                // alone.
                if (group == 1) {
                    formatWatch->Start(session().channel());
                }
            });
    connect(formatWatch, &TAudioFormatWatch::changed, this, [this] {
        // effectsWindow_ is a plain widget, so the hook is refreshed only when that widget is a
        // TForm9.
        if (auto* effects = qobject_cast<TForm9*>(effectsWindow_.data())) {
            effects->ChannelOpened();
        }
    });
    controlBar_ = new TControlBar(*core_, *menus_->PopupMenu2(), central);
    controlBar_->installEventFilter(this);
    controlBar_->Panel3()->installEventFilter(this);
    connect(controlBar_, &TControlBar::fullScreenClicked, this, &TFormPlayer::ToggleFullScreen);
    column->addWidget(controlBar_);
    setCentralWidget(central);
    // Created last, because the event filters installed above test fullScreen_ to tell that
    // construction is unfinished.
    fullScreen_ = new TFullScreen(
        session(), *controlBar_, *panel1_, *column, [this] { LayoutMainWindow(); }, this);
    // The minimum is kMinimumWidth wide and exactly as tall as the menu bar plus the control bar,
    // which leaves no video area.
    setMinimumSize(minimumClientSize());

    inhibitor_->Inhibit();
    winId();  // the engine's default window, and the first-frame report's
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // The taskbar helpers, once the window is loaded.
    tabMgr_->SetActive(true);
    taskBarButtons_->SetActive(true);

    // Null when no report is wanted, so every use checks it first.
    firstFrame_ = TFirstFrameReport::createIfWanted(this);
    if (firstFrame_) {
        connect(&session(), &TMediaSession::channelChanged, firstFrame_, &TFirstFrameReport::Watch);
        firstFrame_->WatchWindow(windowHandle());
    }
}

void TFormPlayer::StartEngine() {
    const auto mainWindow = static_cast<NerlaWindow>(winId());
    FlushWindowSystem();
    core_->StartEngine(mainWindow, programFolder_);
}

TFormPlayer::~TFormPlayer() {
    // Before the children go: the taskbar manager calls the desktop taskbar,
    // which was made before it and is destroyed first.
    taskBarButtons_->SetActive(false);
    tabMgr_->SetActive(false);
    // While this window can still be told that the channel went.
    core_->StopEngine();
}

void TFormPlayer::BuildTaskbar(ITaskbarList* taskbar) {
    InitResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.png")));
    // A desktop taskbar is made only when none is supplied, and only that one has its
    // taskbarCreated signal wired.
    if (!taskbar) {
        desktopTaskbar_ = new TDesktopTaskbarList(this);
        taskbar = desktopTaskbar_;
    }
    taskBarButtons_ = new TfspTaskbarMgr(*taskbar, this);
    if (desktopTaskbar_) {
        connect(desktopTaskbar_, &TDesktopTaskbarList::taskbarCreated, taskBarButtons_,
                &TfspTaskbarMgr::TaskbarButtonCreated);
    }
    taskBarButtons_->setObjectName(QStringLiteral("TaskBarButtons"));
    tabMgr_ = new TfspTaskbarTabMgr(*this, *taskBarButtons_, this);
    tabMgr_->setObjectName(QStringLiteral("fspTaskbarTabMgr1"));
    const auto picture = [](const char* name) { return QIcon(QPixmap::fromImage(skin(name))); };
    // Image indices 40, 42 and 43 are the keys the thumb buttons below refer to: back uses 42,
    // play/pause 40 and forward 43.
    taskBarButtons_->SetImages({{40, picture("taskbar_playpause")},
                                {42, picture("taskbar_back")},
                                {43, picture("taskbar_forward")}});
    taskBarButtons_->SetOverlayIcon(picture("taskbar_overlay"));
    // Buttons are added in display order: back, play/pause, forward.
    for (const auto& [id, image] : {std::pair{kThumbBack, 42}, std::pair{kThumbPlayPause, 40},
                                    std::pair{kThumbForward, 43}}) {
        TfspTaskbarThumbButton* button = taskBarButtons_->AddThumbButton();
        button->SetId(id);
        button->SetImageIndex(image);
    }
    connect(taskBarButtons_, &TfspTaskbarMgr::OnThumbButtonClick, this,
            [this](QObject*, int id) { ThumbButtonClick(id); });
}

void TFormPlayer::ThumbButtonClick(int id) {
    // Back and forward seek by 5 in SeekBy's units, and any unknown id is ignored.
    switch (id) {
        case kThumbBack:
            core_->SeekBy(-5);
            break;
        case kThumbPlayPause:
            core_->PlayPause();
            break;
        case kThumbForward:
            core_->SeekBy(5);
            break;
        default:
            break;
    }
}

void TFormPlayer::VolumeChanged(int level, bool differs) {
    controlBar_->ShowVolume(level);
    // The bar always follows the level. The overlay appears only when differs is set.
    if (differs) {
        SetOverlay(QStringLiteral("Volume: %1").arg(level));
    }
}

void TFormPlayer::ShowViewChange(const TViewState& state) {
    // The last shown values keep a view change that leaves these fields unchanged from repeating
    // their overlays.
    if (state.eyeSeparation != shownEyeSeparation_) {
        shownEyeSeparation_ = state.eyeSeparation;
        // Shown in ten-thousandths with three decimals, so 250 reads "Eye separation: 0.025".
        SetOverlay(
            QStringLiteral("Eye separation: %1").arg(state.eyeSeparation / 10000.0, 0, 'f', 3));
    }
    // When both values changed, both overlays are set, and the subtitle one is set last.
    if (state.subtitleDepth != shownSubtitleDepth_) {
        shownSubtitleDepth_ = state.subtitleDepth;
        SetOverlay(QStringLiteral("Subtitle depth: %1").arg(state.subtitleDepth));
    }
}

void TFormPlayer::SeekRefused() {
    // The seek bar stays disabled until the next channelChanged re-enables it.
    Bar()->setEnabled(false);
    SetOverlay(QStringLiteral("This stream cannot seek"));
    mpris_->Refresh();
}

void TFormPlayer::ShowEngineMessage(const QString& caption, const QString& text) {
    // The shader compiler's log comes without a caption.
    Q_UNUSED(caption);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error!"), text, QMessageBox::Ok, this);
    box.exec();
}

QMenu* TFormPlayer::ViewModeMenu() const {
    return menus_->ViewModeMenu();
}

QMenu* TFormPlayer::PopupMenu1() const {
    return menus_->PopupMenu1();
}

QMenu* TFormPlayer::PopupMenu2() const {
    return menus_->PopupMenu2();
}

QAction* TFormPlayer::AfterPlaybackAction(TAfterPlayback position) const {
    return menus_->AfterPlaybackAction(position);
}

QAction* TFormPlayer::PlaylistAction() const {
    return menus_->PlaylistAction();
}

QAction* TFormPlayer::EqualizerAction() const {
    return menus_->EqualizerAction();
}

TPNGSlider* TFormPlayer::Bar() const {
    return controlBar_->Bar();
}

QLabel* TFormPlayer::Label1() const {
    return controlBar_->Label1();
}

QLabel* TFormPlayer::Label2() const {
    return controlBar_->Label2();
}

TPNGSlider* TFormPlayer::VolumeBar() const {
    return controlBar_->VolumeBar();
}

TPlumoButton* TFormPlayer::PlayBtn() const {
    return controlBar_->PlayBtn();
}

TVideoWindow* TFormPlayer::fullScreenWindow() const {
    return fullScreen_->window();
}

void TFormPlayer::SetVideoHost(TFormVideoWindow* host) {
    videoHost_ = host;
    host->hide();
    // Added to the stacked panel layout, so it overlaps the background picture. It stays hidden
    // until PlaceVideoHost shows it.
    panel1_->layout()->addWidget(host);
    host->installEventFilter(this);
    host->setMouseTracking(true);
    connect(host, &TFormVideoWindow::exposed, &session(), &TMediaSession::Repaint);
    connect(host, &TFormVideoWindow::urlsDropped, this, &TFormPlayer::UrlsDropped);
    // The session is bound to the host's handle each time the host is shown, not when it is
    // attached here.
    connect(host, &TFormVideoWindow::shown, this,
            [this] { session().BindWindow(videoHost_->Handle()); });
    // If the full-screen window was attached first, its pairing is set again with this host.
    if (fullScreen_->window()) {
        fullScreen_->SetWindows(fullScreen_->window(), host);
    }
}

void TFormPlayer::SetPlaylistWindow(QWidget* playlist) {
    playlistWindow_ = playlist;
    menus_->EnablePlaylist();
    playlist->installEventFilter(this);
}

void TFormPlayer::Playlist1Click() {
    if (!playlistWindow_) {
        return;
    }
    if (playlistWindow_->isVisible()) {
        playlistWindow_->hide();
        return;
    }
    const QRect frame = frameGeometry();
    // Placed against the player's right frame edge and given the player's client height. Hiding is
    // answered in eventFilter, which unchecks the action.
    playlistWindow_->resize(playlistWindow_->width(), height());
    playlistWindow_->move(frame.right() + 1, frame.top());
    playlistWindow_->show();
    PlaylistAction()->setChecked(true);
}

void TFormPlayer::SetEffectsWindow(QWidget* effects) {
    effectsWindow_ = effects;
    menus_->EnableEqualizer();
    effects->installEventFilter(this);
}

void TFormPlayer::SetColorWindow(QDialog* colours) {
    colorWindow_ = colours;
    menus_->EnableColors();
}

void TFormPlayer::SetPreferencesWindow(QWidget* preferences) {
    preferencesWindow_ = preferences;
    menus_->EnablePreferences();
}

void TFormPlayer::Equalizer1Click() {
    if (!effectsWindow_) {
        return;
    }
    if (effectsWindow_->isVisible()) {
        effectsWindow_->hide();
        return;
    }
    // Shown once first, so that its frame (the window manager's) is known.
    const QRect frame = frameGeometry();
    effectsWindow_->show();
    const QRect effects = effectsWindow_->frameGeometry();
    // Then moved so that its right frame edge meets the player's left edge. For example, a
    // 430-wide frame next to a player whose left edge is at 500 lands at 70.
    effectsWindow_->move(frame.left() - effects.width(), frame.top());
    EqualizerAction()->setChecked(true);
}

void TFormPlayer::VideoColorControls1Click() {
    if (colorWindow_) {
        // Modal, so this returns only when the colour dialog closes.
        colorWindow_->exec();
    }
}

void TFormPlayer::Preferences1Click() {
    if (preferencesWindow_) {
        preferencesWindow_->show();
        preferencesWindow_->raise();
        preferencesWindow_->activateWindow();
    }
}

void TFormPlayer::ContactUs1Click() {
    QDesktopServices::openUrl(corvane::contactPage());
}

void TFormPlayer::CheckForUpdates1Click() {
    // If the window is not a TPreferences, or there is none, the fallback only shows it, which
    // does nothing when none is set.
    if (auto* preferences = qobject_cast<TPreferences*>(preferencesWindow_)) {
        preferences->CheckForUpdatesFromMenu();
    } else {
        Preferences1Click();
    }
}

void TFormPlayer::SetFullScreenWindow(TVideoWindow* window) {
    fullScreen_->SetWindows(window, videoHost_);
    // The menus' keys work over the full-screen window as over this one.
    window->addActions(menus_->shortcutActions());
    connect(window, &TVideoWindow::escape, this, [this] {
        fullScreen_->Close();
        // Esc leaves full screen, and it also closes the player when the preferences ask for that.
        // With no preferences loaded it only leaves full screen.
        if (session().prefs() && session().prefs()->FullScreenClose) {
            close();
        }
    });
    connect(window, &TVideoWindow::keyDown, this, [this](int key) {
        // Space toggles play, and every other key goes to the same DVD and seek handling this
        // window applies on key release.
        if (key == Qt::Key_Space) {
            core_->PlayPause();
        } else {
            DvdAndSeekKey(key);
        }
    });
    connect(window, &TVideoWindow::wheelNotches, core_, &TPlayerCore::WheelVolume);
    connect(window, &TVideoWindow::doubleClicked, this, [this] {
        // A double-click returns to the window and redraws the host unless it is playing.
        fullScreen_->Close();
        session().RepaintUnlessPlaying(videoHost_->Handle());
    });
}

bool TFormPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (!fullScreen_) {
        // Still being built.
        return QMainWindow::eventFilter(watched, event);
    }
    // Hide events only uncheck the menu actions and then fall through, so the windows still hide
    // normally.
    if (watched == playlistWindow_ && event->type() == QEvent::Hide) {
        PlaylistAction()->setChecked(false);
    }
    if (watched == effectsWindow_ && event->type() == QEvent::Hide) {
        EqualizerAction()->setChecked(false);
    }
    const NerlaHandle ch = session().channel();
    const bool onVideo = watched == panel1_ || watched == image1_ || watched == videoHost_;
    // The bar and its Panel3 let the player be dragged just like the video area.
    const bool onBar = watched == controlBar_ || watched == controlBar_->Panel3();
    switch (event->type()) {
        case QEvent::ContextMenu:
            if (onVideo) {
                // The context menu opens only over the video areas; anywhere else the event passes
                // on.
                PopupMenu1()->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            // On the host a double-click toggles full screen, while on the bare panel or picture
            // it only enters it.
            if (watched == videoHost_) {
                ToggleFullScreen();
                return true;
            }
            if (watched == panel1_ || watched == image1_) {
                EnterFullScreen();
                return true;
            }
            break;
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // Host presses go only to the DVD menu, with code 22 and the position inside the
            // widget. Presses on the panel, picture or bar also arm a drag, which only the left
            // button arms and any other button clears.
            if (watched == videoHost_) {
                DvdMenu(ch, 22, at.x(), at.y());
            } else if (watched == panel1_ || watched == image1_ || onBar) {
                // The bar covers no picture: it presses no DVD button.
                if (!onBar) {
                    DvdMenu(ch, 22, at.x(), at.y());
                }
                // The move starts once the pointer travels with the button
                // held, so a double-click still reaches the video area.
                dragFrom_ = mouse->button() == Qt::LeftButton
                                ? std::optional<QPoint>(mouse->globalPosition().toPoint())
                                : std::nullopt;
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            dragFrom_.reset();
            break;
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // A drag starts once the pointer has travelled startDragDistance in Manhattan length
            // with the left button held, outside full screen. For example, moving from (100,100)
            // to (104,107) travels 11.
            if (dragFrom_ && (mouse->buttons() & Qt::LeftButton) && !fullScreen() &&
                (mouse->globalPosition().toPoint() - *dragFrom_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                // The player's own move, so that it snaps while dragged.
                magnet_->BeginDrag(*dragFrom_);
                magnet_->DragTo(mouse->globalPosition().toPoint());
                // Cleared so the magnet is started only once per press; it then carries the rest
                // of the move.
                dragFrom_.reset();
            }
            if (watched == image1_) {
                // Moves over the picture or over a visible host send code 21 with the position.
                // Only the host also feeds full-screen pointer handling and a repaint.
                DvdMenu(ch, 21, at.x(), at.y());
            } else if (watched == videoHost_ && videoHost_->isVisible()) {
                DvdMenu(ch, 21, at.x(), at.y());
                fullScreen_->PointerMoved(at);
                session().RepaintUnlessPlaying(videoHost_->Handle());
            }
            break;
        }
        case QEvent::Wheel:
            if (watched == videoHost_ && fullScreen()) {
                // angleDelta counts 120 per notch, so 240 gives 2 notches, and a high-resolution
                // step under 120 gives 0.
                core_->WheelVolume(static_cast<QWheelEvent*>(event)->angleDelta().y() / 120);
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFormPlayer::fullScreen() const {
    return fullScreen_->active();
}

void TFormPlayer::EnterFullScreen() {
    fullScreen_->Enter(screen());
}

void TFormPlayer::ToggleFullScreen() {
    fullScreen_->Toggle(screen());
}

void TFormPlayer::LayoutMainWindow() {
    session().ResizeVideo(panel1_->width(), panel1_->height());
    // The background picture shows only when there is no channel, or the channel has no video.
    image1_->setVisible(session().channel() == 0 || !session().HasVideo());
    if (videoHost_) {
        session().RepaintUnlessPlaying(videoHost_->Handle());
    }
}

void TFormPlayer::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (core_->engineStarted()) {
        LayoutMainWindow();
    }
}

// Returns true for the keys it handles, so callers know whether to pass the key on. Left and Right
// also seek by 3, while Up and Down only reach the DVD menu.
bool TFormPlayer::DvdAndSeekKey(int key) {
    const NerlaHandle ch = session().channel();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            DvdMenu(ch, 23, 0, 0);
            return true;
        case Qt::Key_Left:
            DvdMenu(ch, 24, 0, 0);
            core_->SeekBy(-3);
            return true;
        case Qt::Key_Right:
            DvdMenu(ch, 24, 1, 0);
            core_->SeekBy(3);
            return true;
        case Qt::Key_Up:
            DvdMenu(ch, 24, 2, 0);
            return true;
        case Qt::Key_Down:
            DvdMenu(ch, 24, 3, 0);
            return true;
        default:
            return false;
    }
}

void TFormPlayer::keyPressEvent(QKeyEvent* event) {
    // The full-screen window's Esc, should the key reach this window.
    if (event->key() == Qt::Key_Escape && fullScreen()) {
        emit fullScreen_->window()->escape();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        // Auto-repeat is swallowed, so holding Space toggles only once.
        if (!event->isAutoRepeat()) {
            core_->PlayPause();
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormPlayer::keyReleaseEvent(QKeyEvent* event) {
    // Arrows and Enter act on release, not on press. Repeats, keys with modifiers and keys it does
    // not handle go to the base class.
    if (event->isAutoRepeat() || event->modifiers() != Qt::NoModifier ||
        !DvdAndSeekKey(event->key())) {
        QMainWindow::keyReleaseEvent(event);
    }
}

void TFormPlayer::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    // Outside full screen each notch grows or shrinks the window by 30 pixels in both directions,
    // so two notches up add 60 to both width and height.
    if (notches != 0 && !fullScreen()) {
        resize(width() + 30 * notches, height() + 30 * notches);
    }
    // Accepted in every case, so the wheel never reaches a parent.
    event->accept();
}

void TFormPlayer::ShowEmpty() {
    image1_->show();
    controlBar_->ShowLength(0);
    controlBar_->ShowPosition(0);
}

void TFormPlayer::HideVideoHost() {
    if (videoHost_ && !fullScreen()) {
        videoHost_->hide();
    }
}

void TFormPlayer::SetBarValue(int64_t seconds) {
    controlBar_->ShowBarValue(seconds);
}

void TFormPlayer::ShowPosition(int64_t seconds) {
    controlBar_->ShowPosition(seconds);
}

void TFormPlayer::SetPlayButton(int state) {
    controlBar_->ShowPlayButton(state);
}

void TFormPlayer::SetProgress(TProgressState state, int64_t value, int64_t maximum) {
    switch (state) {
        case TProgressState::None:
            taskBarButtons_->SetProgressState(TfspTaskbarProgressState::fstpsNoProgress);
            break;
        case TProgressState::Indeterminate:
            taskBarButtons_->SetProgressState(TfspTaskbarProgressState::fstpsIndeterminate);
            break;
        case TProgressState::Normal:
        case TProgressState::Paused:
            taskBarButtons_->SetProgressState(state == TProgressState::Normal
                                                  ? TfspTaskbarProgressState::fstpsNormal
                                                  : TfspTaskbarProgressState::fstpsPaused);
            // Negative values are clamped to 0 before the unsigned cast, so -1 shows as empty
            // progress rather than a huge value.
            taskBarButtons_->SetProgressValue(static_cast<uint64_t>(std::max<int64_t>(value, 0)));
            taskBarButtons_->SetProgressValueMax(
                static_cast<uint64_t>(std::max<int64_t>(maximum, 0)));
            break;
    }
    // mpris_ is null until the constructor creates it.
    if (mpris_) {
        mpris_->Refresh();
    }
}

void TFormPlayer::SetOverlay(const QString& text) {
    if (videoHost_) {
        videoHost_->SetOverlay(text);
    }
}

void TFormPlayer::ShowError(const QString& text) {
    QMessageBox::critical(this, language_.errorCaption, text);
}

void TFormPlayer::ClosePlayer() {
    // Full screen is left first, so the close starts from the normal window.
    fullScreen_->Close();
    close();
}

bool TFormPlayer::OpenFile(const QString& fileName, uint32_t layout) {
    return core_->OpenFile(fileName, layout);
}

void TFormPlayer::OpenWithDialog(uint32_t layout) {
    const QString name = QFileDialog::getOpenFileName(this);
    // An empty name means the dialog was cancelled.
    if (!name.isEmpty()) {
        OpenFile(name, layout);
    }
}

void TFormPlayer::Open3DTopBottomvideofile1Click() {
    OpenWithDialog(kLayoutTopBottom);
}

void TFormPlayer::Open3DLeftRightSBSvideofile1Click() {
    OpenWithDialog(kLayoutSideBySide);
}

void TFormPlayer::Open2Dfile1Click() {
    OpenWithDialog(kLayout2D);
}

void TFormPlayer::OpenBluRay1Click() {
    TForm10 dialog(this);
    // The dialog's result is not checked; only an empty playlist file stops the open.
    dialog.exec();
    const QString name = dialog.playlistFile();
    if (!name.isEmpty()) {
        OpenFile(name, dialog.layout());
    }
}

void TFormPlayer::OpenURL1Click() {
    TForm4 dialog(this);
    dialog.exec();
    const QString url = dialog.url();
    // Cancelled: the film plays on.
    if (!url.isEmpty()) {
        // The current medium is released only once an address has been given, just before the new
        // one opens.
        session().Release(true);
        core_->OpenURL(url, dialog.layout());
    }
}

void TFormPlayer::OpenDVD1Click() {
    // Released first: cancelling leaves nothing open.
    session().Release();
    TForm6 dialog(this);
    dialog.exec();
    const QString path = dialog.path();
    if (!path.isEmpty()) {
        core_->OpenDVD(path, dialog.layout());
    }
}

void TFormPlayer::SetDvdEnabled(bool enabled) {
    dvdEnabled_ = enabled;
    menus_->DvdMenus()->SetEnabled(enabled);
}

void TFormPlayer::CloseCurrentMedia1Click() {
    core_->CloseCurrentMedia();
}

void TFormPlayer::SetStreamsEnabled(bool enabled) {
    streamsEnabled_ = enabled;
    menus_->StreamsMenu()->setEnabled(enabled);
}

void TFormPlayer::LoadSubtitle1Click() {
    // Channel 0 means nothing is open.
    if (session().channel() == 0) {
        QMessageBox::information(this, language_.info, QStringLiteral("No file is currently open"));
        return;
    }
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("Load Subtitle"));
    if (!name.isEmpty()) {
        LoadSubtitle(name, QStringLiteral("Subtitle loaded succesfully"),
                     QStringLiteral("Can't load subtitle"));
    }
}

void TFormPlayer::LoadSubtitle(const QString& name, const QString& loaded, const QString& failed) {
    SetOverlay(session().LoadSubtitle(name) ? loaded : failed);
}

void TFormPlayer::FileInfo1Click() {
    if (session().channel() == 0) {
        QMessageBox::information(this, language_.info, language_.nofileopen);
        return;
    }
    if (!fileInfo_) {
        // Made once and held in a guarded pointer. The window deletes itself when closed, so a
        // later click builds a new one.
        fileInfo_ = new TFormFileInfo(this, [this] { return session().channel(); });
    }
    fileInfo_->show();
    fileInfo_->raise();
}

QWidget* TFormPlayer::fileInfoWindow() const {
    return fileInfo_.data();
}

void TFormPlayer::NVidiaChosen() {
    if (session().channel() != 0) {
        QMessageBox::information(this, language_.info, language_.reopen);
    }
}

void TFormPlayer::FilesDropped(const QStringList& names,
                               const std::function<uint32_t()>& askLayout) {
    const QStringList kept = droppedMediaNames(names);
    // With a channel open the first name is a subtitle.
    if (session().channel() != 0) {
        if (!kept.isEmpty()) {
            // The first kept name is tried as a subtitle with its own success and failure
            // overlays; any further names are ignored.
            LoadSubtitle(kept.first(), QStringLiteral("字幕载入成功"),
                         QStringLiteral("无法加载字幕"));
        }
        return;
    }
    // With nothing open, only a single name is opened. Dropping two files does nothing, and no
    // layout is asked for.
    if (kept.size() != 1) {
        return;
    }
    const QString& name = kept.first();
    const QUrl address(name);
    // Names that are not local files and contain "://" open as addresses; anything else, including
    // plain paths, opens as a file. The layout is asked for only at this point.
    if (!address.isLocalFile() && name.contains(QLatin1String("://"))) {
        core_->OpenURL(name, askLayout());
    } else {
        OpenFile(name, askLayout());
    }
}

void TFormPlayer::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFormPlayer::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    UrlsDropped(event->mimeData()->urls());
}

void TFormPlayer::UrlsDropped(const QList<QUrl>& urls) {
    // text/uri-list: files from a file manager, addresses from a browser.
    QStringList names;
    for (const QUrl& url : urls) {
        // Local file URLs become paths, and any other URL keeps its full address text.
        names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    FilesDropped(names, [this] {
        // A layout function set on this window is used instead of the dialog.
        if (askLayout_) {
            return askLayout_();
        }
        TForm7 dialog(this);
        dialog.exec();
        return dialog.layout();
    });
}

NerlaWindow TFormPlayer::VideoHostWindow() {
    return videoHost_ ? videoHost_->Handle() : 0;
}

void TFormPlayer::ShowLength(int64_t seconds) {
    transport().SetLength(seconds);
    controlBar_->ShowLength(seconds);
}

void TFormPlayer::ShowDeviceLength() {
    // A device has no length, so the transport is given 0.
    transport().SetLength(0);
    controlBar_->ShowDeviceLength();
}

void TFormPlayer::SetViewModeEnabled(bool enabled) {
    ViewModeMenu()->setEnabled(enabled);
}

void TFormPlayer::PlaceVideoHost() {
    if (shrunk_ && session().HasVideo()) {
        // A film after a sound-only medium gets its picture area back.
        shrunk_ = false;
        resize(kFirstSize);
    }
    if (videoHost_) {
        videoHost_->show();
        // The picture shows only outside full screen and when the channel has no video, as with a
        // sound-only medium.
        image1_->setVisible(!fullScreen() && !session().HasVideo());
    }
}

void TFormPlayer::ShrinkToMinimum() {
    if (isMaximized() || isFullScreen()) {
        // A maximized or full-screen window is restored first so that the resize takes effect.
        showNormal();
    }
    resize(minimumClientSize());
    shrunk_ = true;
}

QSize TFormPlayer::minimumClientSize() const {
    return {kMinimumWidth, menuBar()->sizeHint().height() + TControlBar::kHeight};
}

void TFormPlayer::ShowCannotPlay(const QString& name, const QString& reason) {
    QMessageBox::information(this, language_.info,
                             QStringLiteral("%1\n\n%2\n%3").arg(language_.noplay, name, reason));
}

void TFormPlayer::closeEvent(QCloseEvent* event) {
    // The picture stops before Qt takes the windows it is drawn into away.
    transport().Stop();
    fullScreen_->Close();
    core_->CloseCurrentMedia();
    QMainWindow::closeEvent(event);
}

void TFormPlayer::Shutdown(TSettings& settings) {
    // There is nothing to stop or save when the engine never started.
    if (!core_->engineStarted()) {
        return;
    }
    // The taskbar helpers go first.
    taskBarButtons_->SetActive(false);
    tabMgr_->SetActive(false);
    if (firstFrame_) {
        // The report is handed channel 0 before the engine stops.
        firstFrame_->Watch(0);
    }
    core_->StopEngine();
    try {
        settings.SaveMainSettings(static_cast<int>(VolumeBar()->Value()),
                                  core_->view().state().mode, core_->view().state().subtitleDepth);
    } catch (const ESettingsWriteError& error) {
        // A settings write error is shown here and not passed on. By this point the engine has
        // already stopped.
        QMessageBox::critical(this, language_.errorCaption, error.message());
    }
}
