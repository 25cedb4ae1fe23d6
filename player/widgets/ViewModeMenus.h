// The view-mode menus: seventeen mode items (the interleaved outputs and two
// more Dubois anaglyphs after the first thirteen), "Swap Left<->Right",
// "NVidia 3D Vision", the eye separation and the subtitles' depth, each shown
// in the Options menu's "View Mode", in the video area's context menu and in
// the 3D button's menu.
// One action per command is shared by every menu that shows it; only the
// items captioned differently in a menu ("Normal", "Interlaced Mode") have
// actions of their own. The actions run the view control's commands and
// their check marks show its state.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "session/ViewControl.h"

class QAction;
class QMenu;

class TViewModeMenus : public QObject {
    Q_OBJECT
  public:
    static constexpr int kModes = NERLA_VIEW_MODE_END;

    explicit TViewModeMenus(TViewControl& control, QObject* parent = nullptr);
    ~TViewModeMenus() override;

    // Fills the three menus with their items, in the same positions.
    void fillMainMenu(QMenu* viewMode);
    void fillContextMenu(QMenu* viewMode);  // PopupMenu1's "View Mode"
    void fillButtonMenu(QMenu* popup);      // PopupMenu2

    static QString modeCaption(int tag);

    QAction* modeAction(int tag) const { return modes_[tag]; }
    QAction* normalAction() const { return normal_; }
    QAction* interlacedAction() const { return interlaced_; }
    QAction* swapAction() const { return swap_; }
    QAction* nvidiaAction() const { return nvidia_; }
    QAction* increaseAction() const { return increase_; }
    QAction* decreaseAction() const { return decrease_; }
    QAction* subtitleNearerAction() const { return subtitleNearer_; }
    QAction* subtitleFartherAction() const { return subtitleFarther_; }

  private:
    void addCommonItems(QMenu* menu, QAction* first, QAction* last);
    void Show(const TViewState& state);

    TViewControl& control_;
    std::array<QAction*, kModes> modes_{};
    QAction* normal_ = nullptr;      // tag 0 in the context menu
    QAction* interlaced_ = nullptr;  // tag 12 in the 3D button's menu
    QAction* swap_ = nullptr;
    QAction* nvidia_ = nullptr;
    QAction* increase_ = nullptr;
    QAction* decrease_ = nullptr;
    QAction* subtitleNearer_ = nullptr;   // "Subtitle Depth +"
    QAction* subtitleFarther_ = nullptr;  // "Subtitle Depth -"
};
