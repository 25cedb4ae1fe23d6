/*
 * Keeps the taskbar button's state (progress, overlay, thumbnail buttons and their image list) in
 * the manager and forwards each change to ITaskbarList only while connected, that is, while active
 * and with a taskbar that answered HrInit. Each thumbnail button reports its own property changes
 * to its owner through ButtonChanged. Once the buttons were created, ButtonChanged sends the whole
 * toolbar again, or defers it while a ThumbsBeginUpdate/ThumbsEndUpdate bracket is open.
 * Activation and TaskbarButtonCreated replay the stored state in one go through
 * AddButtonsAndState, and from then on the set of buttons is fixed. Clicks come back through
 * ThumbButtonClicked, which triggers the button's QAction; the action then emits
 * OnThumbButtonClick with the button's id.
 */
#include "TaskbarMgr.h"

#include <QAction>
#include <QWidget>

// Maps each state to its TBPF flag; fstpsNoProgress, and any value outside the enum, falls through
// to TBPF_NOPROGRESS.
uint32_t progressFlag(TfspTaskbarProgressState state) {
    switch (state) {
        case TfspTaskbarProgressState::fstpsIndeterminate:
            return TBPF_INDETERMINATE;
        case TfspTaskbarProgressState::fstpsNormal:
            return TBPF_NORMAL;
        case TfspTaskbarProgressState::fstpsError:
            return TBPF_ERROR;
        case TfspTaskbarProgressState::fstpsPaused:
            return TBPF_PAUSED;
        case TfspTaskbarProgressState::fstpsNoProgress:
            break;
    }
    return TBPF_NOPROGRESS;
}

TfspTaskbarThumbButton::TfspTaskbarThumbButton(TfspTaskbarMgr& owner, QObject* parent)
    : QObject(parent), owner_(owner), action_(new QAction(this)) {
    // The lambda reads id_ when the action fires, so a later SetId changes the id that the signal
    // carries.
    connect(action_, &QAction::triggered, this,
            [this] { emit owner_.OnThumbButtonClick(&owner_, id_); });
}

// These setters report to the owner only on a real change, so setting the same value again sends
// nothing to the taskbar.
void TfspTaskbarThumbButton::SetImageIndex(int index) {
    if (index != imageIndex_) {
        imageIndex_ = index;
        Changed();
    }
}

void TfspTaskbarThumbButton::SetId(int id) {
    if (id != id_) {
        id_ = id;
        Changed();
    }
}

void TfspTaskbarThumbButton::SetHint(const QString& hint) {
    // The taskbar takes at most 260 characters.
    const QString kept = hint.left(260);
    // Compared after truncation: a 300-character hint whose first 260 characters equal the current
    // hint is no change.
    if (kept != hint_) {
        hint_ = kept;
        action_->setToolTip(hint_);
        Changed();
    }
}

void TfspTaskbarThumbButton::SetShowHint(bool show) {
    if (show != showHint_) {
        showHint_ = show;
        Changed();
    }
}

void TfspTaskbarThumbButton::SetFlags(uint32_t flags) {
    if (flags != flags_) {
        flags_ = flags;
        // A disabled, hidden or non-interactive button does not react.
        action_->setEnabled(!(flags & (THBF_DISABLED | THBF_HIDDEN | THBF_NONINTERACTIVE)));
        action_->setVisible(!(flags & THBF_HIDDEN));
        Changed();
    }
}

// Unlike the other setters, this one reports a change even when the same icon is set again.
void TfspTaskbarThumbButton::SetIcon(const QIcon& icon) {
    icon_ = icon;
    action_->setIcon(icon);
    Changed();
}

TThumbButtonInfo TfspTaskbarThumbButton::Info(const QHash<int, QIcon>& images) const {
    TThumbButtonInfo info;
    info.id = id_;
    info.imageIndex = imageIndex_;
    // Its own icon first, else its picture in the image list.
    info.icon = !icon_.isNull() ? icon_ : images.value(imageIndex_);
    // A hint is kept while hidden and reaches the taskbar only while ShowHint is on.
    info.tip = showHint_ ? hint_ : QString();
    info.flags = flags_;
    return info;
}

void TfspTaskbarThumbButton::Changed() {
    owner_.ButtonChanged();
}

// available_ is fixed here by the single HrInit call; a manager without a taskbar makes no further
// calls on the list.
TfspTaskbarMgr::TfspTaskbarMgr(ITaskbarList& list, QObject* parent)
    : QObject(parent), list_(list), available_(list.HrInit()) {}

// Deactivating takes the overlay and the progress off the button before the manager goes.
TfspTaskbarMgr::~TfspTaskbarMgr() {
    SetActive(false);
}

// Activation replays everything stored while inactive. Deactivation clears the overlay and the
// progress, each only when set, and keeps the stored values for the next activation; the thumbnail
// toolbar is not taken back.
void TfspTaskbarMgr::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    if (active) {
        active_ = true;
        if (available_) {
            AddButtonsAndState();
        }
        return;
    }
    if (available_) {
        if (!overlay_.isNull()) {
            list_.SetOverlayIcon(window_, QIcon());
        }
        if (state_ != TfspTaskbarProgressState::fstpsNoProgress) {
            list_.SetProgressState(window_, TBPF_NOPROGRESS);
        }
    }
    active_ = false;
}

// Buttons go to the taskbar only when there are any, and only then does created_ lock the set.
void TfspTaskbarMgr::AddButtonsAndState() {
    if (!buttons_.isEmpty()) {
        list_.ThumbBarAddButtons(window_, ButtonInfos());
        created_ = true;
    }
    if (state_ != TfspTaskbarProgressState::fstpsNoProgress) {
        list_.SetProgressState(window_, progressFlag(state_));
        // The indeterminate state shows no value, so only the flag is sent for it.
        if (state_ != TfspTaskbarProgressState::fstpsIndeterminate) {
            list_.SetProgressValue(window_, value_, maximum_);
        }
    }
    if (!overlay_.isNull()) {
        list_.SetOverlayIcon(window_, overlay_);
    }
}

// Only stored: state already shown is not moved to the new window, and the QPointer turns null if
// the window is destroyed.
void TfspTaskbarMgr::SetTaskbarWindow(QWidget* window) {
    window_ = window;
}

// Each progress setter stores first, so a value set while not connected appears at the next
// activation.
void TfspTaskbarMgr::SetProgressState(TfspTaskbarProgressState state) {
    state_ = state;
    if (connected()) {
        list_.SetProgressState(window_, progressFlag(state));
    }
}

void TfspTaskbarMgr::SetProgressValue(uint64_t value) {
    value_ = value;
    if (connected()) {
        list_.SetProgressValue(window_, value_, maximum_);
    }
}

// The maximum defaults to 100; the value and the maximum always travel together in one
// SetProgressValue call.
void TfspTaskbarMgr::SetProgressValueMax(uint64_t maximum) {
    maximum_ = maximum;
    if (connected()) {
        list_.SetProgressValue(window_, value_, maximum_);
    }
}

void TfspTaskbarMgr::SetOverlayIcon(const QIcon& icon) {
    overlay_ = icon;
    if (connected()) {
        list_.SetOverlayIcon(window_, icon);
    }
}

// New images reach the buttons without an own icon through a full toolbar update.
void TfspTaskbarMgr::SetImages(const QHash<int, QIcon>& images) {
    images_ = images;
    ButtonChanged();
}

// The manager is each button's QObject parent, so buttons die with it; the eighth button
// (kMaxThumbButtons is 7) throws.
TfspTaskbarThumbButton* TfspTaskbarMgr::AddThumbButton() {
    if (created_) {
        throw ETaskbarError("You cannot add or remove thumb buttons after creation");
    }
    if (buttons_.size() >= kMaxThumbButtons) {
        throw ETaskbarError("Maximum thumb buttons exceeded");
    }
    auto* button = new TfspTaskbarThumbButton(*this, this);
    buttons_ << button;
    return button;
}

// A button that is not in the list is left alone and not deleted.
void TfspTaskbarMgr::RemoveThumbButton(TfspTaskbarThumbButton* button) {
    if (created_) {
        throw ETaskbarError("You cannot add or remove thumb buttons after creation");
    }
    if (buttons_.removeOne(button)) {
        delete button;
    }
}

// Returns the first button with that id; ids are not checked for uniqueness, and -1 matches a
// button whose id was never set.
TfspTaskbarThumbButton* TfspTaskbarMgr::ThumbButton(int id) const {
    for (TfspTaskbarThumbButton* button : buttons_) {
        if (button->Id() == id) {
            return button;
        }
    }
    return nullptr;
}

// Only the outermost end sends, and only when a change came in between; an unmatched end is
// ignored. Example: Begin, Begin, three setters, End (count 1, nothing sent), End (count 0, one
// update).
void TfspTaskbarMgr::ThumbsEndUpdate() {
    if (updating_ > 0 && --updating_ == 0 && changedWhileUpdating_) {
        changedWhileUpdating_ = false;
        ButtonChanged();
    }
}

// Changes before creation or while not connected are dropped, not deferred: activation sends the
// full toolbar anyway.
void TfspTaskbarMgr::ButtonChanged() {
    if (!created_ || !connected()) {
        return;
    }
    if (updating_ > 0) {
        changedWhileUpdating_ = true;
        return;
    }
    list_.ThumbBarUpdateButtons(window_, ButtonInfos());
}

QList<TThumbButtonInfo> TfspTaskbarMgr::ButtonInfos() const {
    QList<TThumbButtonInfo> infos;
    for (const TfspTaskbarThumbButton* button : buttons_) {
        infos << button->Info(images_);
    }
    return infos;
}

// Relies on the action's enabled state, which SetFlags clears for disabled, hidden and
// non-interactive buttons; trigger() then emits OnThumbButtonClick through the action's
// connection.
bool TfspTaskbarMgr::ThumbButtonClicked(int id) {
    TfspTaskbarThumbButton* button = ThumbButton(id);
    if (!connected() || !created_ || !button || !button->action()->isEnabled()) {
        return false;
    }
    button->action()->trigger();
    return true;
}

// Sends the toolbar with ThumbBarAddButtons again, together with the progress and the overlay, to
// the new button.
void TfspTaskbarMgr::TaskbarButtonCreated() {
    if (connected()) {
        AddButtonsAndState();
    }
}
