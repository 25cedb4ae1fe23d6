// The main window "Tavvo-Video Player": menus, the video area, the control
// bar. Its creation starts the engine; its end frees the channel, stops the
// engine and writes the main settings.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "MediaSession.h"
#include "unitSettings.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QSlider;
class QToolButton;
class TEngineMessages;
class TFirstFrameReport;
class TFormVideoWindow;
class TIdleInhibitor;
class TLanguage;
class TViewModeMenus;
struct TPreferencesState;

class TFormPlayer : public QMainWindow, public IPlayerView, public IMainSettingsTarget {
    Q_OBJECT
  public:
    static constexpr int kMinimumWidth = 513;
    static constexpr int kMinimumHeight = 90;

    // FormCreate: idle inhibition, Nerla_Init with this window, the plug-ins.
    TFormPlayer(TLanguage& language, const QString& programFolder);
    ~TFormPlayer() override;

    // The video host lives in the video panel (Panel1).
    QFrame* Panel1() const { return panel1_; }
    void SetVideoHost(TFormVideoWindow* host);

    TMediaSession& session() { return *session_; }
    TViewModeMenus& viewModes() { return *viewModes_; }
    QMenu* ViewModeMenu() const { return viewModeMenu_; }  // Options > View Mode
    QMenu* PopupMenu1() const { return popupMenu1_; }      // the video area's context menu
    QMenu* PopupMenu2() const { return popupMenu2_; }      // the 3D button's menu
    QSlider* Bar() const { return bar_; }
    QLabel* Label2() const { return label2_; }
    QSlider* VolumeBar() const { return volumeBar_; }
    bool streamsEnabled() const { return streamsEnabled_; }
    bool dvdEnabled() const { return dvdEnabled_; }

    // Opens a file (the playlist, dropped files and the command line use it too).
    bool OpenFile(const QString& fileName, uint32_t layout);
    // Dropped names: see droppedMediaNames; `askLayout` gives the layout of one.
    void FilesDropped(const QStringList& names, const std::function<uint32_t()>& askLayout);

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
    void ShowPlaying(bool playing) override { playing_ = playing; }
    void ShrinkToMinimum() override;
    void EnterFullScreen() override {}
    void ShowCannotPlay() override;

    // Menu handlers.
    void Open3DTopBottomvideofile1Click();
    void Open3DLeftRightSBSvideofile1Click();
    void Open2Dfile1Click();
    void OpenBluRay1Click();
    void OpenURL1Click();
    void CloseCurrentMedia1Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildMenus();
    void BuildControlBar(QWidget* parent);
    void OpenWithDialog(uint32_t layout);
    void NVidiaChosen();

    TLanguage& language_;
    TViewModeMenus* viewModes_;
    TMediaSession* session_;
    TIdleInhibitor* inhibitor_;
    TEngineMessages* messages_;
    TFirstFrameReport* firstFrame_ = nullptr;
    QFrame* panel1_ = nullptr;
    QFrame* panel2_ = nullptr;
    TFormVideoWindow* videoHost_ = nullptr;
    QMenu* viewModeMenu_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu2_ = nullptr;
    QSlider* bar_ = nullptr;
    QLabel* label2_ = nullptr;
    QToolButton* plumoButton1_ = nullptr;
    QSlider* volumeBar_ = nullptr;
    bool streamsEnabled_ = false;
    bool dvdEnabled_ = false;
    bool playing_ = false;
    bool engineStarted_ = false;
};
