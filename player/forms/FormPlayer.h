// The main window "Tavvo-Video Player": the video area, with the menus, the
// control bar and full screen as parts of their own. It shows what the
// player core reports; every command goes to the core.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "session/MediaSession.h"
#include "session/PlayerCore.h"
#include "session/Transport.h"
#include "session/unitSettings.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class TControlBar;
class TFirstFrameReport;
class TFormVideoWindow;
class TFullScreen;
class TIdleInhibitor;
class TLanguage;
class TLogindPower;
class TMpris;
class TPNGSlider;
class TPlayerMenus;
class TPlumoButton;
class TVideoWindow;
class TViewModeMenus;
class TFormMagnet;
struct TPreferencesState;

class ITaskbarList;
class TDesktopTaskbarList;
class TfspTaskbarMgr;
class TfspTaskbarTabMgr;

class TFormPlayer : public QMainWindow, public IPlayerView, public ITransportView {
    Q_OBJECT
  public:
    // The smallest window: 513 wide, and only the menu bar and the control
    // bar high (90 pixels with a title bar and borders around them).
    static constexpr int kMinimumWidth = 513;
    // The size of a first start.
    static constexpr QSize kFirstSize{854, 560};
    QSize minimumClientSize() const;
    // Ids of the taskbar's thumbnail buttons.
    static constexpr int kThumbBack = 0;       // seek bar value - 5 s
    static constexpr int kThumbPlayPause = 1;  // play/pause
    static constexpr int kThumbForward = 2;    // seek bar value + 5 s

    // FormCreate: the window and idle inhibition. `power` defaults to logind
    // on the system bus, `taskbar` to the desktop's launcher entry.
    TFormPlayer(TLanguage& language, const QString& programFolder, IPowerControl* power = nullptr,
                ITaskbarList* taskbar = nullptr);
    ~TFormPlayer() override;
    // Starts the engine with this window and loads the plug-ins; the device
    // menus follow once the engine has listed its devices. Called once the
    // windows are made: the media framework's own start (on a thread of its
    // own) goes on meanwhile.
    void StartEngine();

    TPlayerCore& core() { return *core_; }
    TMediaSession& session() { return core_->session(); }
    TTransport& transport() { return core_->transport(); }
    TViewModeMenus& viewModes() { return *viewModes_; }

    // The video host lives in the video panel (Panel1).
    QFrame* Panel1() const { return panel1_; }
    void SetVideoHost(TFormVideoWindow* host);
    void SetFullScreenWindow(TVideoWindow* window);
    // The playlist window that Options > "Playlist" shows beside this one.
    void SetPlaylistWindow(QWidget* playlist);
    QAction* PlaylistAction() const;
    void Playlist1Click();
    // The audio-effects window that Options > "Equalizer" shows on this
    // one's left, the colour dialog and the preferences window.
    void SetEffectsWindow(QWidget* effects);
    void SetColorWindow(QDialog* colours);
    void SetPreferencesWindow(QWidget* preferences);
    QAction* EqualizerAction() const;
    void Equalizer1Click();
    void VideoColorControls1Click();
    void Preferences1Click();
    // About: the contact page; the update check on the preferences' "Updates" page.
    void ContactUs1Click();
    void CheckForUpdates1Click();
    TVideoWindow* fullScreenWindow() const;
    TFormVideoWindow* videoHost() const { return videoHost_; }

    QMenu* ViewModeMenu() const;  // Options > View Mode
    QMenu* PopupMenu1() const;    // the video area's context menu
    QMenu* PopupMenu2() const;    // the 3D button's menu
    QAction* AfterPlaybackAction(TAfterPlayback position) const;
    TControlBar* Panel2() const { return controlBar_; }
    TPNGSlider* Bar() const;
    QLabel* Label1() const;
    QLabel* Label2() const;
    TPNGSlider* VolumeBar() const;
    TPlumoButton* PlayBtn() const;
    bool streamsEnabled() const { return streamsEnabled_; }
    bool dvdEnabled() const { return dvdEnabled_; }

    // Opens a file (the playlist, dropped files and the command line use it too).
    bool OpenFile(const QString& fileName, uint32_t layout);
    // Dropped names (files, or addresses from a browser): see
    // droppedMediaNames; `askLayout` gives the layout of one.
    void FilesDropped(const QStringList& names, const std::function<uint32_t()>& askLayout);
    // Dropped on this window or on the video host.
    void UrlsDropped(const QList<QUrl>& urls);
    // The question a drop asks for the layout (the input-type dialog).
    void SetLayoutQuestion(std::function<uint32_t()> ask) { askLayout_ = std::move(ask); }

    // The end: frees the channel, stops the engine, writes the main settings
    // (a refused write is shown). Runs once.
    void Shutdown(TSettings& settings);
    void RestoreVolume(int level) { core_->RestoreVolume(level); }

    // IPlayerView
    NerlaWindow VideoHostWindow() override;
    void ShowLength(int64_t seconds) override;
    void ShowDeviceLength() override;
    void SetStreamsEnabled(bool enabled) override;
    void SetDvdEnabled(bool enabled) override;
    void SetViewModeEnabled(bool enabled) override;
    void PlaceVideoHost() override;
    void ShowPlaying(bool playing) override { SetPlayButton(playing ? 2 : 0); }
    void ShrinkToMinimum() override;
    void EnterFullScreen() override;
    void ShowCannotPlay(const QString& name, const QString& reason) override;

    // ITransportView
    void ShowEmpty() override;
    void HideVideoHost() override;
    void SetBarValue(int64_t seconds) override;
    void ShowPosition(int64_t seconds) override;
    void SetPlayButton(int state) override;
    void SetProgress(TProgressState state, int64_t value, int64_t maximum) override;
    void SetOverlay(const QString& text) override;
    void ShowError(const QString& text) override;
    void ClosePlayer() override;

    void ToggleFullScreen();
    bool fullScreen() const;

    // Keys shared with the full-screen window (there on key down).
    bool DvdAndSeekKey(int key);

    // The taskbar button ("TaskBarButtons") and its owner ("fspTaskbarTabMgr1").
    TfspTaskbarMgr& TaskBarButtons() { return *taskBarButtons_; }
    TfspTaskbarTabMgr& fspTaskbarTabMgr1() { return *tabMgr_; }
    // A thumbnail button was clicked.
    void ThumbButtonClick(int id);

    // Menu handlers.
    void Open3DTopBottomvideofile1Click();
    void Open3DLeftRightSBSvideofile1Click();
    void Open2Dfile1Click();
    void OpenBluRay1Click();
    void OpenURL1Click();
    void OpenDVD1Click();
    void CloseCurrentMedia1Click();
    void LoadSubtitle1Click();
    void FileInfo1Click();
    // The subtitle file `name` for the current channel, with the overlay
    // texts for success and failure.
    void LoadSubtitle(const QString& name, const QString& loaded, const QString& failed);
    QWidget* fileInfoWindow() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void OpenWithDialog(uint32_t layout);
    void NVidiaChosen();
    void VolumeChanged(int level, bool differs);
    void LayoutMainWindow();
    void BuildTaskbar(ITaskbarList* taskbar);
    void ShowEngineMessage(const QString& caption, const QString& text);
    void ShowViewChange(const TViewState& state);
    void SeekRefused();

    TLanguage& language_;
    QString programFolder_;
    std::unique_ptr<TLogindPower> logind_;
    TPlayerCore* core_ = nullptr;
    TViewModeMenus* viewModes_ = nullptr;
    TFormMagnet* magnet_ = nullptr;
    TPlayerMenus* menus_ = nullptr;
    TControlBar* controlBar_ = nullptr;
    TFullScreen* fullScreen_ = nullptr;
    TIdleInhibitor* inhibitor_ = nullptr;
    TFirstFrameReport* firstFrame_ = nullptr;
    TMpris* mpris_ = nullptr;
    QLabel* image1_ = nullptr;
    QWidget* playlistWindow_ = nullptr;
    std::optional<QPoint> dragFrom_;  // a left press that may become a window move
    std::function<uint32_t()> askLayout_;
    QPointer<QWidget> effectsWindow_;
    QPointer<QWidget> fileInfo_;
    QDialog* colorWindow_ = nullptr;
    QWidget* preferencesWindow_ = nullptr;
    TDesktopTaskbarList* desktopTaskbar_ = nullptr;
    TfspTaskbarMgr* taskBarButtons_ = nullptr;
    TfspTaskbarTabMgr* tabMgr_ = nullptr;
    QFrame* panel1_ = nullptr;
    TFormVideoWindow* videoHost_ = nullptr;
    bool streamsEnabled_ = false;
    bool dvdEnabled_ = false;
    // Shrunk to the control bar for a sound-only medium.
    bool shrunk_ = false;
    int shownEyeSeparation_ = TViewState::kEyeDefault;
    int shownSubtitleDepth_ = 0;
};
