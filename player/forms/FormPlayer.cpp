#include "FormPlayer.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include "DroppedFiles.h"
#include "EngineMessages.h"
#include "FirstFrameReport.h"
#include "Form10.h"
#include "Form4.h"
#include "Form7.h"
#include "FormVideoWindow.h"
#include "IdleInhibitor.h"
#include "OpenFlags.h"
#include "PluginPaths.h"
#include "TimeText.h"
#include "ViewModeMenus.h"
#include "WindowSystemFlush.h"
#include "unitLanguage.h"

using namespace corvane;

TFormPlayer::TFormPlayer(TLanguage& language, const QString& programFolder)
    : language_(language),
      viewModes_(new TViewModeMenus(this)),
      session_(nullptr),
      inhibitor_(new TIdleInhibitor(this)),
      messages_(nullptr) {
    setObjectName(QStringLiteral("FormPlayer"));
    setWindowTitle(QStringLiteral("Tavvo-Video Player"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(854, 560);

    session_ = new TMediaSession(*this, *viewModes_, this);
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
    auto* panelLayout = new QVBoxLayout(panel1_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panel1_->installEventFilter(this);
    column->addWidget(panel1_, 1);
    BuildControlBar(central);
    column->addWidget(panel2_);
    setCentralWidget(central);
    BuildMenus();

    // Engine start.
    inhibitor_->Inhibit();
    messages_ = new TEngineMessages(this);
    const auto mainWindow = static_cast<NerlaWindow>(winId());
    FlushWindowSystem();
    Nerla_Init(mainWindow, 0);
    engineStarted_ = true;
    LoadPlugins(programFolder);
    bar_->setRange(0, 0);
    bar_->setValue(0);
    volumeBar_->setRange(0, 100);
    volumeBar_->setValue(100);
    setAcceptDrops(true);

    firstFrame_ = TFirstFrameReport::createIfWanted(this);
    if (firstFrame_) {
        connect(session_, &TMediaSession::channelChanged, firstFrame_, &TFirstFrameReport::Watch);
        firstFrame_->WatchWindow(windowHandle());
    }
}

TFormPlayer::~TFormPlayer() = default;

void TFormPlayer::BuildControlBar(QWidget* parent) {
    panel2_ = new QFrame(parent);
    panel2_->setObjectName(QStringLiteral("Panel2"));
    panel2_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(panel2_);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    bar_ = new QSlider(Qt::Horizontal, panel2_);
    bar_->setObjectName(QStringLiteral("Bar"));
    bar_->setEnabled(false);
    label2_ = new QLabel(timeText(0), panel2_);
    label2_->setObjectName(QStringLiteral("Label2"));
    plumoButton1_ = new QToolButton(panel2_);
    plumoButton1_->setObjectName(QStringLiteral("PlumoButton1"));
    plumoButton1_->setText(QStringLiteral("3D"));
    plumoButton1_->setToolTip(QStringLiteral("View Mode"));
    connect(plumoButton1_, &QToolButton::clicked, this,
            [this] { popupMenu2_->popup(QCursor::pos()); });
    volumeBar_ = new QSlider(Qt::Horizontal, panel2_);
    volumeBar_->setObjectName(QStringLiteral("VolumeBar"));
    volumeBar_->setFixedWidth(90);
    volumeBar_->setToolTip(QStringLiteral("Volume"));
    connect(volumeBar_, &QSlider::valueChanged, session_, &TMediaSession::SetVolume);
    row->addWidget(bar_, 1);
    row->addWidget(label2_);
    row->addWidget(plumoButton1_);
    row->addWidget(volumeBar_);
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

    popupMenu2_ = new QMenu(this);
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    viewModes_->fillButtonMenu(popupMenu2_);
}

void TFormPlayer::SetVideoHost(TFormVideoWindow* host) {
    videoHost_ = host;
    host->hide();
    panel1_->layout()->addWidget(host);
    host->installEventFilter(this);
    connect(host, &TFormVideoWindow::exposed, session_, &TMediaSession::Repaint);
}

bool TFormPlayer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu && (watched == panel1_ || watched == videoHost_)) {
        popupMenu1_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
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
    OpenFile(kept.first(), askLayout());
}

void TFormPlayer::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TFormPlayer::dropEvent(QDropEvent* event) {
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            names << url.toLocalFile();
        }
    }
    event->acceptProposedAction();
    FilesDropped(names, [this] {
        TForm7 dialog(this);
        dialog.exec();
        return dialog.layout();
    });
}

void TFormPlayer::RestoreVolume(int level) {
    session_->SetVolume(level);
    volumeBar_->setValue(session_->volume());
}

void TFormPlayer::RestoreViewMode(int tag) {
    viewModes_->ViewModeClick(tag);
}

NerlaWindow TFormPlayer::VideoHostWindow() {
    return videoHost_ ? videoHost_->Handle() : 0;
}

void TFormPlayer::ShowLength(int64_t seconds) {
    bar_->setRange(0, static_cast<int>(seconds));
    bar_->setValue(0);
    label2_->setText(timeText(seconds));
}

void TFormPlayer::SetViewModeEnabled(bool enabled) {
    viewModeMenu_->setEnabled(enabled);
}

void TFormPlayer::PlaceVideoHost() {
    if (videoHost_) {
        videoHost_->show();
    }
}

void TFormPlayer::ShrinkToMinimum() {
    if (isMaximized() || isFullScreen()) {
        showNormal();
    }
    resize(kMinimumWidth, kMinimumHeight);
}

void TFormPlayer::ShowCannotPlay() {
    QMessageBox::information(this, language_.info, language_.noplay);
}

void TFormPlayer::closeEvent(QCloseEvent* event) {
    // The picture stops before Qt takes the windows it is drawn into away.
    session_->CloseCurrentMedia();
    QMainWindow::closeEvent(event);
}

void TFormPlayer::Shutdown(TSettings& settings) {
    if (!engineStarted_) {
        return;
    }
    engineStarted_ = false;
    if (firstFrame_) {
        firstFrame_->Watch(0);
    }
    session_->CloseCurrentMedia();
    Nerla_Free();
    try {
        settings.SaveMainSettings(volumeBar_->value(), viewModes_->checkedMode());
    } catch (const ESettingsWriteError& error) {
        QMessageBox::critical(this, language_.errorCaption, error.message());
    }
}
