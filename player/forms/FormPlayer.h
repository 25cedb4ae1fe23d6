// The main window "Tavvo-Video Player": menus, the video area, the control
// bar. Its creation starts the engine; its end frees the channel, stops the
// engine and writes the main settings.
#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

#include "MediaSession.h"
#include "PowerControl.h"
#include "Transport.h"
#include "unitSettings.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenu;
class TPNGSlider;
class TPlumoButton;
class TVideoWindow;
class TEngineMessages;
class TFirstFrameReport;
class TFormVideoWindow;
class TIdleInhibitor;
class TLanguage;
class TViewModeMenus;
struct TPreferencesState;

class ITaskbarList;
class TDesktopTaskbarList;
class TfspTaskbarMgr;
class TfspTaskbarTabMgr;

class TFormPlayer : public QMainWindow,
                    public IPlayerView,
                    public IMainSettingsTarget,
                    public ITransportView {
    Q_OBJECT
  public:
    // The smallest window: 513 wide, and only the menu bar and the control
    // bar high (90 pixels with a title bar and borders around them).
    static constexpr int kMinimumWidth = 513;
    QSize minimumClientSize() const;
    // Ids of the taskbar's thumbnail buttons.
    static constexpr int kThumbBack = 0;       // seek bar value - 5 s
    static constexpr int kThumbPlayPause = 1;  // play/pause
    static constexpr int kThumbForward = 2;    // seek bar value + 5 s

    // FormCreate: idle inhibition, Nerla_Init with this window, the plug-ins.
    // `power` defaults to logind on the system bus, `taskbar` to the
    // desktop's launcher entry.
    TFormPlayer(TLanguage& language, const QString& programFolder, IPowerControl* power = nullptr,
                ITaskbarList* taskbar = nullptr);
    ~TFormPlayer() override;

    // The video host lives in the video panel (Panel1).
    QFrame* Panel1() const { return panel1_; }
    void SetVideoHost(TFormVideoWindow* host);
    void SetFullScreenWindow(TVideoWindow* window);
    // The playlist window that Options > "Playlist" shows beside this one.
    void SetPlaylistWindow(QWidget* playlist);
    QAction* PlaylistAction() const { return playlistAction_; }
    void Playlist1Click();
    // The audio-effects window that Options > "Equalizer" shows on this
    // one's left, the colour dialog and the preferences window.
    void SetEffectsWindow(QWidget* effects);
    void SetColorWindow(QDialog* colours);
    void SetPreferencesWindow(QWidget* preferences);
    QAction* EqualizerAction() const { return equalizerAction_; }
    void Equalizer1Click();
    void VideoColorControls1Click();
    void Preferences1Click();
    // About: the contact page, the download page.
    void ContactUs1Click();
    void CheckForUpdates1Click();
    TVideoWindow* fullScreenWindow() const { return videoWindow_; }
    TFormVideoWindow* videoHost() const { return videoHost_; }
    QFrame* Panel2() const { return panel2_; }

    TMediaSession& session() { return *session_; }
    TViewModeMenus& viewModes() { return *viewModes_; }
    QMenu* ViewModeMenu() const { return viewModeMenu_; }  // Options > View Mode
    QMenu* PopupMenu1() const { return popupMenu1_; }      // the video area's context menu
    QMenu* PopupMenu2() const { return popupMenu2_; }      // the 3D button's menu
    TTransport& transport() { return *transport_; }
    TPNGSlider* Bar() const { return bar_; }
    QLabel* Label1() const { return label1_; }
    QLabel* Label2() const { return label2_; }
    TPNGSlider* VolumeBar() const { return volumeBar_; }
    TPlumoButton* PlayBtn() const { return playBtn_; }
    QAction* AfterPlaybackAction(TAfterPlayback position) const;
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

    // IMainSettingsTarget
    void RestoreVolume(int level) override;
    void RestoreViewMode(int tag) override;

    // IPlayerView
    NerlaWindow VideoHostWindow() override;
    void ShowLength(int64_t seconds) override;
    void SetStreamsEnabled(bool enabled) override { streamsEnabled_ = enabled; }
    void SetDvdEnabled(bool enabled) override { dvdEnabled_ = enabled; }
    void SetViewModeEnabled(bool enabled) override;
    void PlaceVideoHost() override;
    void ShowPlaying(bool playing) override { SetPlayButton(playing ? 2 : 0); }
    void ShrinkToMinimum() override;
    void EnterFullScreen() override;
    void ShowCannotPlay() override;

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

    // Full screen: the host and the control bar move into the full-screen
    // window and back.
    void ToggleFullScreen();
    void LeaveFullScreen();
    bool fullScreen() const;

    // Keys shared with the full-screen window (there on key down).
    bool DvdAndSeekKey(int key);
    void WheelVolume(int notches);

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
    void CloseCurrentMedia1Click();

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
    void BuildMenus();
    void BuildControlBar(QWidget* parent);
    void OpenWithDialog(uint32_t layout);
    void NVidiaChosen();
    void BuildAfterPlayback(QMenu* options);
    void VolumeChanged(int level, bool differs);
    void BarChange();
    void LayoutMainWindow();
    void BuildTaskbar(ITaskbarList* taskbar);

    TLanguage& language_;
    TViewModeMenus* viewModes_;
    TMediaSession* session_;
    TIdleInhibitor* inhibitor_;
    TEngineMessages* messages_;
    TFirstFrameReport* firstFrame_ = nullptr;
    TLogindPower logind_;
    TTransport* transport_ = nullptr;
    class TMpris* mpris_ = nullptr;
    TVideoWindow* videoWindow_ = nullptr;
    QLabel* image1_ = nullptr;
    QWidget* panel3_ = nullptr;
    TPlumoButton* playBtn_ = nullptr;
    QLabel* label1_ = nullptr;
    TPlumoButton* fullscreenBtn_ = nullptr;
    QList<QAction*> afterPlayback_;
    QWidget* playlistWindow_ = nullptr;
    std::optional<QPoint> dragFrom_;  // a left press that may become a window move
    QAction* playlistAction_ = nullptr;
    std::function<uint32_t()> askLayout_;
    QWidget* effectsWindow_ = nullptr;
    QDialog* colorWindow_ = nullptr;
    QWidget* preferencesWindow_ = nullptr;
    QAction* equalizerAction_ = nullptr;
    QAction* colorAction_ = nullptr;
    QAction* preferencesAction_ = nullptr;
    QAction* contextOptions_ = nullptr;
    TDesktopTaskbarList* desktopTaskbar_ = nullptr;
    TfspTaskbarMgr* taskBarButtons_ = nullptr;
    TfspTaskbarTabMgr* tabMgr_ = nullptr;
    QFrame* panel1_ = nullptr;
    QFrame* panel2_ = nullptr;
    TFormVideoWindow* videoHost_ = nullptr;
    QMenu* viewModeMenu_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu2_ = nullptr;
    TPNGSlider* bar_ = nullptr;
    QLabel* label2_ = nullptr;
    TPlumoButton* plumoButton1_ = nullptr;
    TPNGSlider* volumeBar_ = nullptr;
    bool streamsEnabled_ = false;
    bool dvdEnabled_ = false;
    bool playing_ = false;
    bool engineStarted_ = false;
};
