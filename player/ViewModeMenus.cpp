/*
 * Builds one shared set of checkable actions for the thirteen view modes, the eye swap, the NVidia
 * item and the eye-separation steps. It places them in three menus that differ only in their first
 * and last mode items and in whether the eye items appear. Mode, swap and eye clicks emit
 * viewValue with a mode tag, a swap code or the slider's value. checkMode keeps the mode items and
 * the two extra captions in one check state, and the hidden slider holds the eye separation within
 * its range.
 */
#include "ViewModeMenus.h"

#include <QAction>
#include <QMenu>
#include <QSlider>

namespace {

// The caption and optional key sequence text of a mode item; the array index is the mode's tag.
struct ModeItem {
    const char* caption;
    const char* shortcut;
};

// "Dubois Anaglyph Mode" shows Ctrl+D, but "Open 2D file..." owns that key.
constexpr ModeItem kModeItems[TViewModeMenus::kModes] = {
    {"Original", "Ctrl+Q"},
    {"Blue/Yellow Glasses ", "Ctrl+W"},
    {"Red/Cyan Glasses", "Ctrl+E"},
    {"Green/Magenta Glasses", "Ctrl+R"},
    {"No Glasses Left Part", "Ctrl+T"},
    {"No Glasses Right Part", "Ctrl+Y"},
    {"Side By Side", "Ctrl+U"},
    {"Top/Bottom", "Ctrl+I"},
    {"Red/Cyan Monochrome", "Ctrl+O"},
    {"Half Color Anaglyph Mode", "Ctrl+P"},
    {"Optimized Anaglyph Mode", "Ctrl+A"},
    {"Dubois Anaglyph Mode", nullptr},
    {"Interlaced Video Mode", nullptr},
};

}  // namespace

TViewModeMenus::TViewModeMenus(QObject* parent)
    : QObject(parent), trackBar_(std::make_unique<QSlider>(Qt::Horizontal)) {
    trackBar_->setObjectName(QStringLiteral("TrackBar1"));
    trackBar_->setRange(kEyeMin, kEyeMax);
    trackBar_->setValue(kEyeDefault);
    trackBar_->hide();

    // The tag captured by each lambda is the same number stored as the action's data and sent by
    // ViewModeClick.
    for (int tag = 0; tag < kModes; ++tag) {
        QAction* action = new QAction(QString::fromUtf8(kModeItems[tag].caption), this);
        action->setCheckable(true);
        action->setData(tag);
        if (kModeItems[tag].shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(kModeItems[tag].shortcut)));
        }
        connect(action, &QAction::triggered, this, [this, tag] { ViewModeClick(tag); });
        modes_[tag] = action;
    }
    // Normal and Interlaced Mode carry tags 0 and 12, so they stand in for the first and last mode
    // items in the context and button menus.
    normal_ = new QAction(QStringLiteral("Normal"), this);
    normal_->setCheckable(true);
    normal_->setData(0);
    connect(normal_, &QAction::triggered, this, [this] { ViewModeClick(0); });
    interlaced_ = new QAction(QStringLiteral("Interlaced Mode"), this);
    interlaced_->setCheckable(true);
    interlaced_->setData(12);
    connect(interlaced_, &QAction::triggered, this, [this] { ViewModeClick(12); });

    swap_ = new QAction(QStringLiteral("Swap Left<->Right"), this);
    swap_->setCheckable(true);
    swap_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    connect(swap_, &QAction::triggered, this, &TViewModeMenus::SwapClick);
    nvidia_ = new QAction(QStringLiteral("NVidia 3D Vision"), this);
    nvidia_->setCheckable(true);
    connect(nvidia_, &QAction::triggered, this, &TViewModeMenus::NVidiaClick);
    increase_ = new QAction(QStringLiteral("Increase Eye Separation"), this);
    connect(increase_, &QAction::triggered, this, &TViewModeMenus::IncreaseEyeSeparation);
    decrease_ = new QAction(QStringLiteral("Decrease Eye Separation"), this);
    connect(decrease_, &QAction::triggered, this, &TViewModeMenus::DecreaseEyeSeparation);

    // Starts with Original (tag 0) checked, so one mode is marked from the start.
    checkMode(0);
}

TViewModeMenus::~TViewModeMenus() = default;

QString TViewModeMenus::modeCaption(int tag) {
    return tag >= 0 && tag < kModes ? QString::fromUtf8(kModeItems[tag].caption) : QString();
}

// Adds the middle modes, tags 1 to 11, between the caller's first and last item, so each menu
// lists the modes in the same positions.
void TViewModeMenus::addCommonItems(QMenu* menu, QAction* first, QAction* last, bool eyeItems) {
    menu->addAction(first);
    for (int tag = 1; tag < kModes - 1; ++tag) {
        menu->addAction(modes_[tag]);
    }
    menu->addAction(last);
    menu->addSeparator();
    menu->addAction(swap_);
    menu->addSeparator();
    menu->addAction(nvidia_);
    if (eyeItems) {
        menu->addSeparator();
        menu->addAction(increase_);
        menu->addAction(decrease_);
    }
}

void TViewModeMenus::fillMainMenu(QMenu* viewMode) {
    addCommonItems(viewMode, modes_[0], modes_[kModes - 1], true);
}

void TViewModeMenus::fillContextMenu(QMenu* viewMode) {
    addCommonItems(viewMode, normal_, modes_[kModes - 1], false);
}

void TViewModeMenus::fillButtonMenu(QMenu* popup) {
    addCommonItems(popup, modes_[0], interlaced_, false);
}

bool TViewModeMenus::swapChecked() const {
    return swap_->isChecked();
}

bool TViewModeMenus::nvidiaChecked() const {
    return nvidia_->isChecked();
}

int TViewModeMenus::eyeSeparation() const {
    return trackBar_->value();
}

// Sets every mode action and both caption variants from one tag; for example, tag 12 checks
// modes_[12] and Interlaced Mode and clears all the others.
void TViewModeMenus::checkMode(int tag) {
    mode_ = tag;
    for (int i = 0; i < kModes; ++i) {
        modes_[i]->setChecked(i == tag);
    }
    normal_->setChecked(tag == 0);
    interlaced_->setChecked(tag == 12);
}

void TViewModeMenus::ViewModeClick(int tag) {
    // Out-of-range tags are dropped before anything is emitted, so mode_ stays within 0..12.
    if (tag < 0 || tag >= kModes) {
        return;
    }
    emit viewValue(static_cast<float>(tag));
    checkMode(tag);
    nvidia_->setChecked(false);
}

void TViewModeMenus::SwapClick(bool checked) {
    // Setting the mark here also covers calls that do not come from the action itself.
    swap_->setChecked(checked);
    // The engine takes 666 as swapped and 667 as not: the check mark shows
    // the picture.
    emit viewValue(static_cast<float>(checked ? kSwapOn : kSwapOff));
}

void TViewModeMenus::NVidiaClick(bool checked) {
    if (!checked) {
        // Already chosen: the click changes nothing.
        nvidia_->setChecked(true);
        return;
    }
    // While nvidiaChosen's receivers run, the item shows unchecked; it is checked again once they
    // return.
    nvidia_->setChecked(false);
    emit nvidiaChosen();
    nvidia_->setChecked(true);
}

void TViewModeMenus::IncreaseEyeSeparation() {
    // The slider clamps to 9700..10300, so from 10000 a step sends 10050, and from 10300 it stays
    // at 10300 and sends that value again.
    trackBar_->setValue(trackBar_->value() + kEyeStep);
    emit viewValue(static_cast<float>(trackBar_->value()));
}

void TViewModeMenus::DecreaseEyeSeparation() {
    trackBar_->setValue(trackBar_->value() - kEyeStep);
    emit viewValue(static_cast<float>(trackBar_->value()));
}
