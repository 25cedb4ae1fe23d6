// The view-mode menus: thirteen mode items, "Swap Left<->Right",
// "NVidia 3D Vision" and the eye separation, shown in the Options menu's
// "View Mode", in the video area's context menu and in the 3D button's menu.
// One action per command is shared by every menu that shows it; only the
// items captioned differently in a menu ("Normal", "Interlaced Mode") have
// actions of their own, kept in the same check state.
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>

class QAction;
class QMenu;
class QSlider;

class TViewModeMenus : public QObject {
    Q_OBJECT
  public:
    static constexpr int kModes = 13;
    static constexpr int kEyeMin = 9700;
    static constexpr int kEyeMax = 10300;
    static constexpr int kEyeDefault = 10000;
    static constexpr int kEyeStep = 50;
    // Attribute 5 values of the eye swap.
    static constexpr int kSwapOn = 666;
    static constexpr int kSwapOff = 667;

    explicit TViewModeMenus(QObject* parent = nullptr);
    ~TViewModeMenus() override;

    // Fills the three menus with their items, in the same positions.
    void fillMainMenu(QMenu* viewMode);
    void fillContextMenu(QMenu* viewMode);  // PopupMenu1's "View Mode"
    void fillButtonMenu(QMenu* popup);      // PopupMenu2

    static QString modeCaption(int tag);

    // The checked mode's tag (one is always checked).
    int checkedMode() const { return mode_; }
    bool swapChecked() const;
    bool nvidiaChecked() const;
    int eyeSeparation() const;

    // The view-mode handler: sends the tag, checks that item in every menu,
    // unchecks "NVidia 3D Vision". Also run by restoring the settings and by
    // the open follow-up.
    void ViewModeClick(int tag);
    void SwapClick(bool checked);
    void NVidiaClick(bool checked);
    void IncreaseEyeSeparation();
    void DecreaseEyeSeparation();

    QAction* modeAction(int tag) const { return modes_[tag]; }
    QAction* swapAction() const { return swap_; }
    QAction* nvidiaAction() const { return nvidia_; }
    QAction* increaseAction() const { return increase_; }
    QAction* decreaseAction() const { return decrease_; }
    // The hidden track bar holding the eye separation.
    QSlider* TrackBar1() const { return trackBar_.get(); }

  signals:
    // Attribute 5 for the current channel.
    void viewValue(float value);
    // "NVidia 3D Vision" chosen: the form tells the user it takes effect at
    // the next open when a channel is open.
    void nvidiaChosen();

  private:
    void addCommonItems(QMenu* menu, QAction* first, QAction* last, bool eyeItems);
    void checkMode(int tag);

    int mode_ = 0;
    std::array<QAction*, kModes> modes_{};
    QAction* normal_ = nullptr;      // tag 0 in the context menu
    QAction* interlaced_ = nullptr;  // tag 12 in the 3D button's menu
    QAction* swap_ = nullptr;
    QAction* nvidia_ = nullptr;
    QAction* increase_ = nullptr;
    QAction* decrease_ = nullptr;
    std::unique_ptr<QSlider> trackBar_;
};
