/*
 * Owns one action per DVD command and shares it among every submenu passed to fill. Each command
 * calls control_, which is built from the channel getter. ListTitles rebuilds the title actions on
 * each enable, and every registered Titles submenu is cleared and refilled with the same new
 * actions.
 */
#include "DvdMenus.h"

#include <QAction>
#include <QMenu>

TDvdMenus::TDvdMenus(std::function<NerlaHandle()> channel, QObject* parent)
    : QObject(parent),
      control_(std::move(channel)),
      goToMenu_(new QAction(QStringLiteral("Go to Menu"), this)),
      nextChapter_(new QAction(QStringLiteral("Next Chapter"), this)),
      previousChapter_(new QAction(QStringLiteral("Previous Chapter"), this)),
      goToRoot_(new QAction(QStringLiteral("Go to Root"), this)) {
    // The command goes to control_ only when the item is triggered.
    connect(goToMenu_, &QAction::triggered, this, [this] { control_.GoToMenu(); });
    connect(nextChapter_, &QAction::triggered, this, [this] { control_.NextChapter(); });
    connect(previousChapter_, &QAction::triggered, this, [this] { control_.PreviousChapter(); });
    connect(goToRoot_, &QAction::triggered, this, [this] { control_.GoToRoot(); });
}

void TDvdMenus::fill(QMenu* dvd) {
    dvd->addAction(goToMenu_);
    dvd->addAction(nextChapter_);
    dvd->addAction(previousChapter_);
    dvd->addAction(goToRoot_);
    QMenu* titles = dvd->addMenu(QStringLiteral("Titles"));
    // Only titles already listed at fill time go in. The next ListTitles replaces them in every
    // Titles submenu.
    titles->addActions(titles_);
    // Stays disabled until SetEnabled(true). Both lists record the menus so later enables and
    // title lists reach them.
    dvd->setEnabled(false);
    menus_ << dvd;
    titleMenus_ << titles;
}

void TDvdMenus::SetEnabled(bool enabled) {
    if (enabled) {
        // Titles are read again on each enable. Disabling leaves the last list in place.
        ListTitles();
    }
    for (QMenu* menu : menus_) {
        menu->setEnabled(enabled);
    }
}

void TDvdMenus::ListTitles() {
    for (QMenu* menu : titleMenus_) {
        // The menus are emptied first, and only then are the old actions deleted.
        menu->clear();
    }
    qDeleteAll(titles_);
    titles_.clear();
    const int count = control_.Titles();
    // Titles count from 1. Example: 3 gives "Title 1" to "Title 3". A count of 0 or less gives no
    // items and a disabled Titles submenu.
    for (int title = 1; title <= count; ++title) {
        auto* action = new QAction(QStringLiteral("Title %1").arg(title), this);
        connect(action, &QAction::triggered, this, [this, title] { control_.PlayTitle(title); });
        titles_ << action;
    }
    for (QMenu* menu : titleMenus_) {
        menu->addActions(titles_);
        menu->setEnabled(!titles_.isEmpty());
    }
}
