// TfspTaskbarMgr: the player's taskbar button: playback progress, an overlay
// icon and a toolbar of at most seven thumbnail buttons, each with its own
// QAction. Where the desktop has no taskbar every operation does nothing.
#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <stdexcept>

#include "TaskbarList.h"

class QAction;

class TfspTaskbarMgr;

enum class TfspTaskbarProgressState {
    fstpsNoProgress,
    fstpsIndeterminate,
    fstpsNormal,
    fstpsError,
    fstpsPaused,
};

// The taskbar's flag for a progress state.
uint32_t progressFlag(TfspTaskbarProgressState state);

class ETaskbarError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TfspTaskbarThumbButton : public QObject {
    Q_OBJECT
  public:
    TfspTaskbarThumbButton(TfspTaskbarMgr& owner, QObject* parent);

    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int index);
    int Id() const { return id_; }
    void SetId(int id);
    QString Hint() const { return hint_; }
    void SetHint(const QString& hint);
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show);
    uint32_t Flags() const { return flags_; }
    void SetFlags(uint32_t flags);
    QIcon Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);

    // Triggered by a click on the button; disabled with THBF_DISABLED,
    // THBF_HIDDEN or THBF_NONINTERACTIVE.
    QAction* action() const { return action_; }
    // What the taskbar receives, the picture taken from the image list.
    TThumbButtonInfo Info(const QHash<int, QIcon>& images) const;

  private:
    void Changed();

    TfspTaskbarMgr& owner_;
    QAction* action_;
    int imageIndex_ = -1;
    int id_ = -1;
    QString hint_;
    bool showHint_ = false;
    uint32_t flags_ = THBF_ENABLED;
    QIcon icon_;
};

class TfspTaskbarMgr : public QObject {
    Q_OBJECT
  public:
    static constexpr int kMaxThumbButtons = 7;

    // Asks the taskbar once (HrInit) whether there is one; `list` outlives
    // the manager.
    explicit TfspTaskbarMgr(ITaskbarList& list, QObject* parent = nullptr);
    ~TfspTaskbarMgr() override;

    bool available() const { return available_; }
    bool Active() const { return active_; }
    void SetActive(bool active);
    // The window that owns the taskbar button (TfspTaskbarTabMgr sets it).
    QWidget* TaskbarWindow() const { return window_; }
    void SetTaskbarWindow(QWidget* window);

    TfspTaskbarProgressState ProgressState() const { return state_; }
    void SetProgressState(TfspTaskbarProgressState state);
    uint64_t ProgressValue() const { return value_; }
    void SetProgressValue(uint64_t value);
    uint64_t ProgressValueMax() const { return maximum_; }
    void SetProgressValueMax(uint64_t maximum);
    QIcon OverlayIcon() const { return overlay_; }
    void SetOverlayIcon(const QIcon& icon);
    // The image list the buttons' ImageIndex points into.
    const QHash<int, QIcon>& Images() const { return images_; }
    void SetImages(const QHash<int, QIcon>& images);

    // The toolbar: buttons are added before activation; afterwards adding or
    // removing one throws ETaskbarError.
    TfspTaskbarThumbButton* AddThumbButton();
    void RemoveThumbButton(TfspTaskbarThumbButton* button);
    const QList<TfspTaskbarThumbButton*>& ThumbButtons() const { return buttons_; }
    TfspTaskbarThumbButton* ThumbButton(int id) const;
    bool thumbButtonsCreated() const { return created_; }
    // Property changes in between reach the taskbar once, at the end.
    void ThumbsBeginUpdate() { ++updating_; }
    void ThumbsEndUpdate();

    // The desktop clicked a thumbnail button: its action is triggered unless
    // it is disabled, hidden or not interactive. False when nothing ran.
    bool ThumbButtonClicked(int id);
    // The taskbar made the button again: the toolbar and the state again.
    void TaskbarButtonCreated();

    // A button's property changed.
    void ButtonChanged();

  signals:
    void OnThumbButtonClick(QObject* sender, int id);

  private:
    bool connected() const { return active_ && available_; }
    QList<TThumbButtonInfo> ButtonInfos() const;
    void AddButtonsAndState();

    ITaskbarList& list_;
    bool available_ = false;
    bool active_ = false;
    QPointer<QWidget> window_;
    TfspTaskbarProgressState state_ = TfspTaskbarProgressState::fstpsNoProgress;
    uint64_t value_ = 0;
    uint64_t maximum_ = 100;
    QIcon overlay_;
    QHash<int, QIcon> images_;
    QList<TfspTaskbarThumbButton*> buttons_;
    bool created_ = false;
    int updating_ = 0;
    bool changedWhileUpdating_ = false;
};
