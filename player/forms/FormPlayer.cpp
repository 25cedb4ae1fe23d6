#include "FormPlayer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QResizeEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "DesktopTaskbar.h"
#include "DroppedFiles.h"
#include "DvdMenu.h"
#include "EngineMessages.h"
#include "FirstFrameReport.h"
#include "Form10.h"
#include "Form4.h"
#include "Form7.h"
#include "FormVideoWindow.h"
#include "IdleInhibitor.h"
#include "Mpris.h"
#include "OpenFlags.h"
#include "PluginPaths.h"
#include "PlumoButton.h"
#include "PngSlider.h"
#include "PreferencesState.h"
#include "ProductPages.h"
#include "StyleSheet.h"
#include "TaskbarMgr.h"
#include "TaskbarTabMgr.h"
#include "TimeText.h"
#include "VideoWindow.h"
#include "ViewModeMenus.h"
#include "WindowSystemFlush.h"
#include "unitLanguage.h"

using namespace corvane;

namespace {

QImage skin(const char* name) {
    InitResources();
    return QImage(QStringLiteral(":/skin/%1.png").arg(QLatin1String(name)));
}

}  // namespace

TFormPlayer::TFormPlayer(TLanguage& language, const QString& programFolder, IPowerControl* power,
                         ITaskbarList* taskbar)
    : language_(language),
      viewModes_(new TViewModeMenus(this)),
      session_(nullptr),
      inhibitor_(new TIdleInhibitor(this)),
      messages_(nullptr) {
    setObjectName(QStringLiteral("FormPlayer"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player"));
    resize(854, 560);

    session_ = new TMediaSession(*this, *viewModes_, this);
    transport_ = new TTransport(*this, power ? *power : logind_, this);
    transport_->SetReader(
        [this] { return TChannelReading::Read(session_->channel(), session_->HasVideo(), false); });
    connect(session_, &TMediaSession::volumeChanged, this, &TFormPlayer::VolumeChanged);
    BuildTaskbar(taskbar);
    mpris_ = new TMpris(*this);
    connect(transport_, &TTransport::stateCommanded, mpris_, &TMpris::Refresh);
    connect(session_, &TMediaSession::channelChanged, mpris_, &TMpris::Refresh);
    connect(viewModes_, &TViewModeMenus::nvidiaChosen, this, &TFormPlayer::NVidiaChosen);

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
    panelLayout->setStackingMode(QStackedLayout::StackAll);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    image1_ = new QLabel(panel1_);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(QPixmap::fromImage(skin("background")));
    image1_->setScaledContents(true);
    image1_->setMinimumSize(0, 0);
    image1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    image1_->setMouseTracking(true);
    image1_->installEventFilter(this);
    panelLayout->addWidget(image1_);
    panel1_->installEventFilter(this);
    column->addWidget(panel1_, 1);
    BuildControlBar(central);
    column->addWidget(panel2_);
    setCentralWidget(central);
    BuildMenus();
    setMinimumSize(minimumClientSize());

    // Engine start.
    inhibitor_->Inhibit();
    messages_ = new TEngineMessages(this);
    const auto mainWindow = static_cast<NerlaWindow>(winId());
    FlushWindowSystem();
    Nerla_Init(mainWindow, 0);
    engineStarted_ = true;
    LoadPlugins(programFolder);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    transport_->Start();
    // The taskbar helpers, once the window is loaded.
    tabMgr_->SetActive(true);
    taskBarButtons_->SetActive(true);

    firstFrame_ = TFirstFrameReport::createIfWanted(this);
    if (firstFrame_) {
        connect(session_, &TMediaSession::channelChanged, firstFrame_, &TFirstFrameReport::Watch);
        firstFrame_->WatchWindow(windowHandle());
    }
}

TFormPlayer::~TFormPlayer() {
    // Before the children go: the taskbar manager calls the desktop taskbar,
    // which was made before it and is destroyed first.
    taskBarButtons_->SetActive(false);
    tabMgr_->SetActive(false);
}

void TFormPlayer::BuildControlBar(QWidget* parent) {
    panel2_ = new QFrame(parent);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    panel2_->setFixedHeight(42);
    panel2_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    panel2_->installEventFilter(this);
    auto* centre = new QHBoxLayout(panel2_);
    centre->setContentsMargins(0, 2, 0, 1);
    panel3_ = new QWidget(panel2_);
    panel3_->setObjectName(QStringLiteral("Panel3"));
    panel3_->setFixedSize(497, 39);
    panel3_->installEventFilter(this);
    centre->addStretch(1);
    centre->addWidget(panel3_);
    centre->addStretch(1);

    auto* row = new QHBoxLayout(panel3_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(5);
    playBtn_ = new TPlumoButton(panel3_);
    playBtn_->setObjectName(QStringLiteral("PlayBtn"));
    playBtn_->SetStates(1);
    playBtn_->SetPngImg(skin("play_strip"));
    playBtn_->SetState(0);
    playBtn_->setToolTip(QStringLiteral("Play/Pause"));
    connect(playBtn_, &TPlumoButton::clicked, this,
            [this] { transport_->PlayPause(session_->channel()); });
    label1_ = new QLabel(timeText(0), panel3_);
    label1_->setObjectName(QStringLiteral("Label1"));
    bar_ = new TPNGSlider(panel3_);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->LoadBitmaps(skin("bar_ruler"), skin("thumb"), skin("bar_progress"));
    bar_->SetThumb2(skin("thumb2"));
    bar_->SetDeferred(true);
    bar_->SetRange(0, 0);
    bar_->SetDragTip([](int64_t seconds) { return timeText(seconds).trimmed(); });
    connect(bar_, &TPNGSlider::OnChange, this, &TFormPlayer::BarChange);
    label2_ = new QLabel(timeText(0), panel3_);
    label2_->setObjectName(QStringLiteral("Label2"));
    plumoButton1_ = new TPlumoButton(panel3_);
    plumoButton1_->setObjectName(QStringLiteral("PlumoButton1"));
    plumoButton1_->SetPngImg(skin("button_strip"));
    plumoButton1_->SetManualState(true);
    plumoButton1_->SetText(QStringLiteral("3D"));
    plumoButton1_->setToolTip(QStringLiteral("View Mode"));
    connect(plumoButton1_, &TPlumoButton::clicked, this,
            [this] { popupMenu2_->popup(QCursor::pos()); });
    volumeBar_ = new TPNGSlider(panel3_);
    volumeBar_->setObjectName(QStringLiteral("VolumeBar"));
    volumeBar_->LoadBitmaps(skin("volume_ruler"), skin("thumb"), skin("volume_progress"));
    volumeBar_->SetRange(0, 100);
    volumeBar_->SetValue(100);
    volumeBar_->setToolTip(QStringLiteral("Volume"));
    connect(volumeBar_, &TPNGSlider::OnChange, this,
            [this] { session_->SetVolume(static_cast<int>(volumeBar_->Value())); });
    fullscreenBtn_ = new TPlumoButton(panel3_);
    fullscreenBtn_->setObjectName(QStringLiteral("fullscreen_btn"));
    fullscreenBtn_->SetPngImg(skin("fullscreen_strip"));
    fullscreenBtn_->SetManualState(true);
    fullscreenBtn_->setToolTip(QStringLiteral("Fullscreen"));
    connect(fullscreenBtn_, &TPlumoButton::clicked, this, &TFormPlayer::ToggleFullScreen);
    for (QLabel* label : {label1_, label2_}) {
        label->setFixedWidth(label->fontMetrics().horizontalAdvance(QStringLiteral(" 00:00:00")));
        label->setAlignment(Qt::AlignCenter);
    }
    row->addWidget(playBtn_);
    row->addWidget(label1_);
    row->addWidget(bar_);
    row->addWidget(label2_);
    row->addWidget(plumoButton1_);
    row->addWidget(volumeBar_);
    row->addWidget(fullscreenBtn_);
}

void TFormPlayer::BuildTaskbar(ITaskbarList* taskbar) {
    InitResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/corvane.png")));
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
    taskBarButtons_->SetImages({{40, picture("taskbar_playpause")},
                                {42, picture("taskbar_back")},
                                {43, picture("taskbar_forward")}});
    taskBarButtons_->SetOverlayIcon(picture("taskbar_overlay"));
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
    const NerlaHandle ch = session_->channel();
    switch (id) {
        case kThumbBack:
            transport_->SeekBy(ch, -5);
            break;
        case kThumbPlayPause:
            transport_->PlayPause(ch);
            break;
        case kThumbForward:
            transport_->SeekBy(ch, 5);
            break;
        default:
            break;
    }
}

void TFormPlayer::BarChange() {
    // Deferred: a press and a release seek to the pending value; the
    // release also makes it the bar's value.
    if (!bar_->dragging()) {
        transport_->BarReleased(bar_->Value());
    }
    transport_->SeekTo(session_->channel(), static_cast<double>(bar_->PendingValue()));
}

void TFormPlayer::VolumeChanged(int level, bool differs) {
    volumeBar_->SetValue(level);
    if (differs) {
        SetOverlay(QStringLiteral("Volume: %1").arg(level));
    }
}

void TFormPlayer::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    QMenu* openFile = file->addMenu(QStringLiteral("Open File"));
    QAction* openTB = openFile->addAction(QStringLiteral("Open 3D Top/Bottom video file..."));
    openTB->setShortcut(QKeySequence(QStringLiteral("Ctrl+1")));
    connect(openTB, &QAction::triggered, this, &TFormPlayer::Open3DTopBottomvideofile1Click);
    QAction* openSBS = openFile->addAction(QStringLiteral("Open 3D Left/Right(SBS) video file..."));
    openSBS->setShortcut(QKeySequence(QStringLiteral("Ctrl+2")));
    connect(openSBS, &QAction::triggered, this, &TFormPlayer::Open3DLeftRightSBSvideofile1Click);
    QAction* open2D = openFile->addAction(QStringLiteral("Open 2D file..."));
    open2D->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    connect(open2D, &QAction::triggered, this, &TFormPlayer::Open2Dfile1Click);
    QAction* bluRay = file->addAction(QStringLiteral("Open Blu-Ray"));
    connect(bluRay, &QAction::triggered, this, &TFormPlayer::OpenBluRay1Click);
    QAction* url = file->addAction(QStringLiteral("Open URL..."));
    connect(url, &QAction::triggered, this, &TFormPlayer::OpenURL1Click);
    file->addSeparator();
    QAction* close = file->addAction(QStringLiteral("Close Current Media"));
    close->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(close, &QAction::triggered, this, &TFormPlayer::CloseCurrentMedia1Click);

    QMenu* options = menuBar()->addMenu(QStringLiteral("Options"));
    viewModeMenu_ = options->addMenu(QStringLiteral("View Mode"));
    viewModes_->fillMainMenu(viewModeMenu_);
    viewModeMenu_->setEnabled(false);
    QAction* faster = options->addAction(QStringLiteral("Increase Rate"));
    faster->setShortcut(QKeySequence(QStringLiteral("Ctrl+Up")));
    connect(faster, &QAction::triggered, this,
            [this] { transport_->IncreaseRate(session_->channel()); });
    QAction* slower = options->addAction(QStringLiteral("Decrease Rate"));
    slower->setShortcut(QKeySequence(QStringLiteral("Ctrl+Down")));
    connect(slower, &QAction::triggered, this,
            [this] { transport_->DecreaseRate(session_->channel()); });
    QAction* resetRate = options->addAction(QStringLiteral("Reset Rate"));
    resetRate->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    connect(resetRate, &QAction::triggered, this,
            [this] { transport_->ResetRate(session_->channel()); });
    BuildAfterPlayback(options);
    options->addSeparator();
    playlistAction_ = options->addAction(QStringLiteral("Playlist"));
    playlistAction_->setCheckable(true);
    playlistAction_->setEnabled(false);
    connect(playlistAction_, &QAction::triggered, this, &TFormPlayer::Playlist1Click);
    equalizerAction_ = options->addAction(QStringLiteral("Equalizer"));
    equalizerAction_->setCheckable(true);
    equalizerAction_->setEnabled(false);
    connect(equalizerAction_, &QAction::triggered, this, &TFormPlayer::Equalizer1Click);
    colorAction_ = options->addAction(QStringLiteral("Video Color Controls"));
    colorAction_->setEnabled(false);
    connect(colorAction_, &QAction::triggered, this, &TFormPlayer::VideoColorControls1Click);
    preferencesAction_ = options->addAction(QStringLiteral("Preferences"));
    preferencesAction_->setEnabled(false);
    connect(preferencesAction_, &QAction::triggered, this, &TFormPlayer::Preferences1Click);
    QAction* exit = options->addAction(QStringLiteral("Exit"));
    exit->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* about = menuBar()->addMenu(QStringLiteral("About"));
    about->addAction(QStringLiteral("Contact Us / Report a bug"), this,
                     &TFormPlayer::ContactUs1Click);
    about->addAction(QStringLiteral("Check For Updates"), this,
                     &TFormPlayer::CheckForUpdates1Click);
    about->addAction(QStringLiteral("About"), this, [this] {
        QMessageBox::information(this, QStringLiteral("About"),
                                 QStringLiteral("Tavvo-Video Player\nVersion 1.6"));
    });

    // The video area's context menu repeats the open commands.
    popupMenu1_ = new QMenu(this);
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    QMenu* open3D = popupMenu1_->addMenu(QStringLiteral("Open 3D Movie File"));
    open3D->addAction(openTB->text(), this, &TFormPlayer::Open3DTopBottomvideofile1Click);
    open3D->addAction(openSBS->text(), this, &TFormPlayer::Open3DLeftRightSBSvideofile1Click);
    popupMenu1_->addAction(QStringLiteral("Open 2D Movie File"), this,
                           &TFormPlayer::Open2Dfile1Click);
    popupMenu1_->addAction(QStringLiteral("Open URL"), this, &TFormPlayer::OpenURL1Click);
    popupMenu1_->addSeparator();
    QMenu* contextViewMode = popupMenu1_->addMenu(QStringLiteral("View Mode"));
    viewModes_->fillContextMenu(contextViewMode);
    popupMenu1_->addSeparator();
    contextOptions_ = popupMenu1_->addAction(QStringLiteral("Options"));
    contextOptions_->setEnabled(false);
    connect(contextOptions_, &QAction::triggered, this, &TFormPlayer::Preferences1Click);

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    viewModes_->fillButtonMenu(popupMenu2_);
}

void TFormPlayer::BuildAfterPlayback(QMenu* options) {
    QMenu* menu = options->addMenu(QStringLiteral("After Playback"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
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
        item->setCheckable(position != TAfterPlayback::PlaylistCaption);
        // The caption is never chosen; the playlist's own actions wait for
        // the playlist window to take them.
        item->setEnabled(position != TAfterPlayback::PlaylistCaption &&
                         position != TAfterPlayback::PlayNext &&
                         position != TAfterPlayback::PlayAllAndClose &&
                         position != TAfterPlayback::LoopPlaylist);
        if (item->isCheckable()) {
            group->addAction(item);
        }
        connect(item, &QAction::triggered, this,
                [this, position] { transport_->SetAfterPlayback(position); });
        afterPlayback_ << item;
    }
    afterPlayback_.first()->setChecked(true);
}

QAction* TFormPlayer::AfterPlaybackAction(TAfterPlayback position) const {
    return afterPlayback_.value(static_cast<int>(position));
}

void TFormPlayer::SetVideoHost(TFormVideoWindow* host) {
    videoHost_ = host;
    host->hide();
    panel1_->layout()->addWidget(host);
    host->installEventFilter(this);
    host->setMouseTracking(true);
    connect(host, &TFormVideoWindow::exposed, session_, &TMediaSession::Repaint);
    connect(host, &TFormVideoWindow::urlsDropped, this, &TFormPlayer::UrlsDropped);
    connect(host, &TFormVideoWindow::shown, this,
            [this] { Nerla_ChannelSetWindow(session_->channel(), 0, videoHost_->Handle()); });
}

void TFormPlayer::SetPlaylistWindow(QWidget* playlist) {
    playlistWindow_ = playlist;
    playlistAction_->setEnabled(true);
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
    playlistWindow_->resize(playlistWindow_->width(), height());
    playlistWindow_->move(frame.right() + 1, frame.top());
    playlistWindow_->show();
    playlistAction_->setChecked(true);
}

void TFormPlayer::SetEffectsWindow(QWidget* effects) {
    effectsWindow_ = effects;
    equalizerAction_->setEnabled(true);
    effects->installEventFilter(this);
}

void TFormPlayer::SetColorWindow(QDialog* colours) {
    colorWindow_ = colours;
    colorAction_->setEnabled(true);
}

void TFormPlayer::SetPreferencesWindow(QWidget* preferences) {
    preferencesWindow_ = preferences;
    preferencesAction_->setEnabled(true);
    contextOptions_->setEnabled(true);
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
    effectsWindow_->move(frame.left() - effects.width(), frame.top());
    equalizerAction_->setChecked(true);
}

void TFormPlayer::VideoColorControls1Click() {
    if (colorWindow_) {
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
    QDesktopServices::openUrl(corvane::downloadPage());
}

void TFormPlayer::SetFullScreenWindow(TVideoWindow* window) {
    videoWindow_ = window;
    connect(window, &TVideoWindow::closed, this, &TFormPlayer::LeaveFullScreen);
    connect(window, &TVideoWindow::escape, this, [this] {
        videoWindow_->close();
        if (session_->prefs() && session_->prefs()->FullScreenClose) {
            close();
        }
    });
    connect(window, &TVideoWindow::keyDown, this, [this](int key) {
        if (key == Qt::Key_Space) {
            transport_->PlayPause(session_->channel());
        } else {
            DvdAndSeekKey(key);
        }
    });
    connect(window, &TVideoWindow::wheelNotches, this, &TFormPlayer::WheelVolume);
    connect(window, &TVideoWindow::doubleClicked, this, [this] {
        videoWindow_->close();
        Nerla_ChannelRepaint(session_->channel(), 0, videoHost_->Handle(), 0);
    });
}

bool TFormPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == playlistWindow_ && event->type() == QEvent::Hide) {
        playlistAction_->setChecked(false);
    }
    if (watched == effectsWindow_ && event->type() == QEvent::Hide) {
        equalizerAction_->setChecked(false);
    }
    const NerlaHandle ch = session_->channel();
    const bool onVideo = watched == panel1_ || watched == image1_ || watched == videoHost_;
    switch (event->type()) {
        case QEvent::ContextMenu:
            if (onVideo) {
                popupMenu1_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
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
            if (watched == videoHost_) {
                DvdMenu(ch, 22, at.x(), at.y());
            } else if (watched == panel1_ || watched == image1_ || watched == panel2_ ||
                       watched == panel3_) {
                DvdMenu(ch, 22, at.x(), at.y());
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
            if (dragFrom_ && (mouse->buttons() & Qt::LeftButton) && !fullScreen() &&
                (mouse->globalPosition().toPoint() - *dragFrom_).manhattanLength() >=
                    QApplication::startDragDistance()) {
                dragFrom_.reset();
                if (windowHandle()) {
                    windowHandle()->startSystemMove();
                }
            }
            if (watched == image1_) {
                DvdMenu(ch, 21, at.x(), at.y());
            } else if (watched == videoHost_ && videoHost_->isVisible()) {
                DvdMenu(ch, 21, at.x(), at.y());
                videoHost_->PointerMoved(fullScreen());
                if (fullScreen()) {
                    panel2_->setGeometry((videoHost_->width() - panel3_->width()) / 2,
                                         videoHost_->height() - panel2_->height(), panel3_->width(),
                                         panel2_->height());
                    panel2_->setVisible(at.y() >= videoHost_->height() - panel2_->height());
                    if (panel2_->isVisible() && panel2_->windowHandle()) {
                        // Above the engine's own window inside the host.
                        panel2_->windowHandle()->raise();
                    }
                }
                if (Nerla_ChannelGetState(ch) != NERLA_STATE_PLAYING) {
                    Nerla_ChannelRepaint(ch, 0, videoHost_->Handle(), 0);
                }
            }
            break;
        }
        case QEvent::Wheel:
            if (watched == videoHost_ && fullScreen()) {
                WheelVolume(static_cast<QWheelEvent*>(event)->angleDelta().y() / 120);
                return true;
            }
            break;
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFormPlayer::fullScreen() const {
    return videoWindow_ && videoWindow_->isVisible();
}

void TFormPlayer::EnterFullScreen() {
    if (!videoWindow_ || !videoHost_ || fullScreen() || !session_->HasVideo()) {
        return;
    }
    videoWindow_->layout()->addWidget(videoHost_);
    // The bar is a window of its own there, so it stays above the picture.
    panel2_->setAttribute(Qt::WA_NativeWindow);
    panel2_->setParent(videoHost_);
    panel2_->hide();
    Nerla_ChannelSetWindow(session_->channel(), 0, videoHost_->Handle());
    videoWindow_->ShowOn(screen());
    videoHost_->show();
}

void TFormPlayer::ToggleFullScreen() {
    if (fullScreen()) {
        videoWindow_->close();
    } else {
        EnterFullScreen();
    }
}

void TFormPlayer::LeaveFullScreen() {
    if (!videoHost_ || panel2_->parentWidget() == centralWidget()) {
        return;
    }
    static_cast<QBoxLayout*>(centralWidget()->layout())->addWidget(panel2_);
    panel2_->show();
    panel1_->layout()->addWidget(videoHost_);
    videoHost_->PointerMoved(false);
    panel1_->show();
    if (session_->HasVideo()) {
        videoHost_->show();
    }
    LayoutMainWindow();
    Nerla_ChannelSetWindow(session_->channel(), 0, videoHost_->Handle());
}

void TFormPlayer::LayoutMainWindow() {
    const NerlaHandle ch = session_->channel();
    Nerla_ChannelResizeWindow(ch, 0, 0, 0, panel1_->width(), panel1_->height());
    image1_->setVisible(ch == 0 || !session_->HasVideo());
    if (ch != 0 && Nerla_ChannelGetState(ch) != NERLA_STATE_PLAYING && videoHost_) {
        Nerla_ChannelRepaint(ch, 0, videoHost_->Handle(), 0);
    }
}

void TFormPlayer::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (engineStarted_) {
        LayoutMainWindow();
    }
}

bool TFormPlayer::DvdAndSeekKey(int key) {
    const NerlaHandle ch = session_->channel();
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            DvdMenu(ch, 23, 0, 0);
            return true;
        case Qt::Key_Left:
            DvdMenu(ch, 24, 0, 0);
            transport_->SeekBy(ch, -3);
            return true;
        case Qt::Key_Right:
            DvdMenu(ch, 24, 1, 0);
            transport_->SeekBy(ch, 3);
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

void TFormPlayer::WheelVolume(int notches) {
    session_->WheelVolume(notches);
}

void TFormPlayer::keyPressEvent(QKeyEvent* event) {
    // The full-screen window's Esc, should the key reach this window.
    if (event->key() == Qt::Key_Escape && fullScreen()) {
        emit videoWindow_->escape();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            transport_->PlayPause(session_->channel());
        }
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFormPlayer::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat() || event->modifiers() != Qt::NoModifier ||
        !DvdAndSeekKey(event->key())) {
        QMainWindow::keyReleaseEvent(event);
    }
}

void TFormPlayer::wheelEvent(QWheelEvent* event) {
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0 && !fullScreen()) {
        resize(width() + 30 * notches, height() + 30 * notches);
    }
    event->accept();
}

void TFormPlayer::ShowEmpty() {
    image1_->show();
    label2_->setText(timeText(0));
    label1_->setText(timeText(0));
}

void TFormPlayer::HideVideoHost() {
    if (videoHost_ && !fullScreen()) {
        videoHost_->hide();
    }
}

void TFormPlayer::SetBarValue(int64_t seconds) {
    bar_->SetValue(seconds);
}

void TFormPlayer::ShowPosition(int64_t seconds) {
    label1_->setText(timeText(seconds));
}

void TFormPlayer::SetPlayButton(int state) {
    playBtn_->SetState(state);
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
            taskBarButtons_->SetProgressValue(static_cast<uint64_t>(std::max<int64_t>(value, 0)));
            taskBarButtons_->SetProgressValueMax(
                static_cast<uint64_t>(std::max<int64_t>(maximum, 0)));
            break;
    }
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
    if (fullScreen()) {
        videoWindow_->close();
    }
    close();
}

bool TFormPlayer::OpenFile(const QString& fileName, uint32_t layout) {
    return session_->OpenFile(fileName, layout);
}

void TFormPlayer::OpenWithDialog(uint32_t layout) {
    const QString name = QFileDialog::getOpenFileName(this);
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
    dialog.exec();
    const QString name = dialog.playlistFile();
    if (!name.isEmpty()) {
        OpenFile(name, dialog.layout());
    }
}

void TFormPlayer::OpenURL1Click() {
    // Released before the dialog: cancelling it leaves nothing open.
    session_->Release(true);
    TForm4 dialog(this);
    dialog.exec();
    const QString url = dialog.url();
    if (!url.isEmpty()) {
        session_->OpenURL(url, dialog.layout());
    }
}

void TFormPlayer::CloseCurrentMedia1Click() {
    session_->CloseCurrentMedia();
}

void TFormPlayer::NVidiaChosen() {
    if (session_->channel() != 0) {
        QMessageBox::information(this, language_.info, language_.reopen);
    }
}

void TFormPlayer::FilesDropped(const QStringList& names,
                               const std::function<uint32_t()>& askLayout) {
    const QStringList kept = droppedMediaNames(names);
    // With a channel open the first name is a subtitle; subtitles are not
    // loaded by this player yet.
    if (session_->channel() != 0 || kept.size() != 1) {
        return;
    }
    const QString& name = kept.first();
    const QUrl address(name);
    if (!address.isLocalFile() && name.contains(QLatin1String("://"))) {
        session_->OpenURL(name, askLayout());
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
        names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    FilesDropped(names, [this] {
        if (askLayout_) {
            return askLayout_();
        }
        TForm7 dialog(this);
        dialog.exec();
        return dialog.layout();
    });
}

void TFormPlayer::RestoreVolume(int level) {
    session_->SetVolume(level);
}

void TFormPlayer::RestoreViewMode(int tag) {
    viewModes_->ViewModeClick(tag);
}

NerlaWindow TFormPlayer::VideoHostWindow() {
    return videoHost_ ? videoHost_->Handle() : 0;
}

void TFormPlayer::ShowLength(int64_t seconds) {
    transport_->SetLength(seconds);
    bar_->SetRange(0, seconds);
    bar_->SetValue(0);
    label2_->setText(timeText(seconds));
}

void TFormPlayer::SetViewModeEnabled(bool enabled) {
    viewModeMenu_->setEnabled(enabled);
}

void TFormPlayer::PlaceVideoHost() {
    if (videoHost_) {
        videoHost_->show();
        image1_->setVisible(!fullScreen() && !session_->HasVideo());
    }
}

void TFormPlayer::ShrinkToMinimum() {
    if (isMaximized() || isFullScreen()) {
        showNormal();
    }
    resize(minimumClientSize());
}

QSize TFormPlayer::minimumClientSize() const {
    return {kMinimumWidth, menuBar()->sizeHint().height() + panel2_->height()};
}

void TFormPlayer::ShowCannotPlay() {
    QMessageBox::information(this, language_.info, language_.noplay);
}

void TFormPlayer::closeEvent(QCloseEvent* event) {
    // The picture stops before Qt takes the windows it is drawn into away.
    transport_->Stop();
    if (fullScreen()) {
        videoWindow_->close();
    }
    session_->CloseCurrentMedia();
    QMainWindow::closeEvent(event);
}

void TFormPlayer::Shutdown(TSettings& settings) {
    if (!engineStarted_) {
        return;
    }
    engineStarted_ = false;
    // The taskbar helpers go first.
    taskBarButtons_->SetActive(false);
    tabMgr_->SetActive(false);
    if (firstFrame_) {
        firstFrame_->Watch(0);
    }
    session_->CloseCurrentMedia();
    Nerla_Free();
    try {
        settings.SaveMainSettings(static_cast<int>(volumeBar_->Value()), viewModes_->checkedMode());
    } catch (const ESettingsWriteError& error) {
        QMessageBox::critical(this, language_.errorCaption, error.message());
    }
}
