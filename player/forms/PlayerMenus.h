// The main window's menus: the menu bar (File, Options, About), the video
// area's context menu ("PopupMenu1") and the 3D button's menu ("PopupMenu2").
// One action per command serves every menu that shows it.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include "session/Transport.h"

class QAction;
class QMenu;
class QMenuBar;
class TFormPlayer;
class TPlayerCore;
class TDeviceMenus;
class TDvdMenus;
class TStreamMenus;
class TViewModeMenus;

class TPlayerMenus : public QObject {
    Q_OBJECT
  public:
    TPlayerMenus(TFormPlayer& form, TPlayerCore& core, TViewModeMenus& viewModes);

    QMenu* ViewModeMenu() const { return viewModeMenu_; }  // Options > View Mode
    QMenu* PopupMenu1() const { return popupMenu1_; }
    QMenu* PopupMenu2() const { return popupMenu2_; }
    QAction* AfterPlaybackAction(TAfterPlayback position) const;
    QAction* PlaylistAction() const { return playlistAction_; }
    QAction* EqualizerAction() const { return equalizerAction_; }
    QMenu* StreamsMenu() const { return streamsMenu_; }  // Options > Streams
    TStreamMenus* StreamMenus() const { return streamMenus_; }
    // Options > "DVD" and the context menu's "DVD".
    TDvdMenus* DvdMenus() const { return dvdMenus_; }
    QAction* LoadSubtitleAction() const { return loadSubtitle_; }
    QAction* FileInfoAction() const { return fileInfo_; }

    // Every action of the menu bar with a shortcut: a window that covers the
    // main one (full screen) takes the same keys.
    QList<QAction*> shortcutActions() const;

    // The side windows exist: their items are enabled.
    void EnablePlaylist() const;
    void EnableEqualizer() const;
    void EnableColors() const;
    void EnablePreferences() const;

    // The "Open Video Device" menus, once the engine has listed the devices.
    void AddDeviceMenus(const QStringList& devices);
    TDeviceMenus* DeviceMenus() const { return deviceMenus_; }

  private:
    void BuildMenuBar(QMenuBar& bar);
    void BuildAfterPlayback(QMenu* options);
    void BuildPopups();

    TFormPlayer& form_;
    TPlayerCore& core_;
    TViewModeMenus& viewModes_;
    QMenu* viewModeMenu_ = nullptr;
    QMenu* streamsMenu_ = nullptr;
    TStreamMenus* streamMenus_ = nullptr;
    TDvdMenus* dvdMenus_ = nullptr;
    QAction* openDvd_ = nullptr;
    QAction* loadSubtitle_ = nullptr;
    QAction* fileInfo_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QMenu* popupMenu2_ = nullptr;
    QAction* openTB_ = nullptr;
    QAction* openSBS_ = nullptr;
    QList<QAction*> afterPlayback_;
    QAction* playlistAction_ = nullptr;
    QAction* equalizerAction_ = nullptr;
    QAction* colorAction_ = nullptr;
    QAction* preferencesAction_ = nullptr;
    QAction* contextOptions_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    TDeviceMenus* deviceMenus_ = nullptr;
};
