/*
 * Creates one checkable action per view mode from a caption and shortcut table, two more mode
 * actions with other captions, and the swap, NVidia and depth actions, each wired to a
 * TViewControl command. addCommonItems puts the same action objects into the three menus, which
 * differ only in their first and interlaced entries. The control's changed signal drives Show,
 * which sets every check mark from the control's state rather than from the click.
 */
#include "ViewModeMenus.h"

#include <QAction>
#include <QMenu>

namespace {

// One row per mode tag; a null shortcut leaves the action without a key.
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
    {"Column Interleaved Mode", nullptr},
    {"Checkerboard Mode", nullptr},
    {"Amber/Blue Dubois Anaglyph", nullptr},
    {"Green/Magenta Dubois Anaglyph", nullptr},
};

}  // namespace

TViewModeMenus::TViewModeMenus(TViewControl& control, QObject* parent)
    : QObject(parent), control_(control) {
    // Every action is parented to this object, which deletes them with it.
    const auto checkable = [this](const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setCheckable(true);
        return action;
    };
    for (int tag = 0; tag < kModes; ++tag) {
        QAction* action = checkable(QString::fromUtf8(kModeItems[tag].caption));
        // The tag stored in the data is what SelectMode receives.
        action->setData(tag);
        if (kModeItems[tag].shortcut) {
            action->setShortcut(QKeySequence(QString::fromUtf8(kModeItems[tag].shortcut)));
        }
        modes_[tag] = action;
    }
    normal_ = checkable(QStringLiteral("Normal"));
    // Selects the same mode as its counterpart in modes_, so Show checks both.
    normal_->setData(NERLA_VIEW_ORIGINAL);
    interlaced_ = checkable(QStringLiteral("Interlaced Mode"));
    interlaced_->setData(NERLA_VIEW_INTERLACED);
    // The handler reads the tag from the action's data when triggered.
    for (QAction* action : modes_) {
        connect(action, &QAction::triggered, this,
                [this, action] { control_.SelectMode(action->data().toInt()); });
    }
    for (QAction* action : {normal_, interlaced_}) {
        connect(action, &QAction::triggered, this,
                [this, action] { control_.SelectMode(action->data().toInt()); });
    }

    swap_ = checkable(QStringLiteral("Swap Left<->Right"));
    swap_->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // triggered passes the action's new checked state, which SetSwapped receives.
    connect(swap_, &QAction::triggered, &control_, &TViewControl::SetSwapped);
    nvidia_ = checkable(QStringLiteral("NVidia 3D Vision"));
    connect(nvidia_, &QAction::triggered, &control_, &TViewControl::ChooseNvidia);
    increase_ = new QAction(QStringLiteral("Increase Eye Separation"), this);
    increase_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Right")));
    connect(increase_, &QAction::triggered, &control_, &TViewControl::IncreaseEyeSeparation);
    decrease_ = new QAction(QStringLiteral("Decrease Eye Separation"), this);
    decrease_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Left")));
    connect(decrease_, &QAction::triggered, &control_, &TViewControl::DecreaseEyeSeparation);
    subtitleNearer_ = new QAction(QStringLiteral("Subtitle Depth +"), this);
    subtitleNearer_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Up")));
    connect(subtitleNearer_, &QAction::triggered, &control_, &TViewControl::IncreaseSubtitleDepth);
    subtitleFarther_ = new QAction(QStringLiteral("Subtitle Depth -"), this);
    subtitleFarther_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Down")));
    connect(subtitleFarther_, &QAction::triggered, &control_, &TViewControl::DecreaseSubtitleDepth);

    // Marks are set from the control's state after each change, and once now so they are right
    // before the first.
    connect(&control_, &TViewControl::changed, this, &TViewModeMenus::Show);
    Show(control_.state());
}

TViewModeMenus::~TViewModeMenus() = default;

QString TViewModeMenus::modeCaption(int tag) {
    // A tag out of range gives an empty string.
    return tag >= 0 && tag < kModes ? QString::fromUtf8(kModeItems[tag].caption) : QString();
}

void TViewModeMenus::addCommonItems(QMenu* menu, QAction* first, QAction* last) {
    menu->addAction(first);
    // Modes after the first and before the interlaced one, then the menu's own interlaced item,
    // then the rest, so every menu lists the modes in tag order.
    for (int tag = 1; tag < NERLA_VIEW_INTERLACED; ++tag) {
        menu->addAction(modes_[tag]);
    }
    menu->addAction(last);
    for (int tag = NERLA_VIEW_INTERLACED + 1; tag < kModes; ++tag) {
        menu->addAction(modes_[tag]);
    }
    menu->addSeparator();
    menu->addAction(swap_);
    menu->addSeparator();
    menu->addAction(nvidia_);
    menu->addSeparator();
    menu->addAction(increase_);
    menu->addAction(decrease_);
    menu->addSeparator();
    menu->addAction(subtitleNearer_);
    menu->addAction(subtitleFarther_);
}

void TViewModeMenus::fillMainMenu(QMenu* viewMode) {
    // The main menu uses the shared actions at both special positions.
    addCommonItems(viewMode, modes_[0], modes_[NERLA_VIEW_INTERLACED]);
}

void TViewModeMenus::fillContextMenu(QMenu* viewMode) {
    // The context menu shows "Normal" in place of the first mode action.
    addCommonItems(viewMode, normal_, modes_[NERLA_VIEW_INTERLACED]);
}

void TViewModeMenus::fillButtonMenu(QMenu* popup) {
    // The button's menu shows "Interlaced Mode" in place of the shared interlaced action.
    addCommonItems(popup, modes_[0], interlaced_);
}

void TViewModeMenus::Show(const TViewState& state) {
    for (int tag = 0; tag < kModes; ++tag) {
        // Exactly one shared mode action is checked when state.mode is a valid tag, none
        // otherwise.
        modes_[tag]->setChecked(tag == state.mode);
    }
    normal_->setChecked(state.mode == NERLA_VIEW_ORIGINAL);
    interlaced_->setChecked(state.mode == NERLA_VIEW_INTERLACED);
    swap_->setChecked(state.swapped);
    nvidia_->setChecked(state.nvidia);
}
