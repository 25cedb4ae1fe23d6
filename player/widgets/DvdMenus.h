// The "DVD" submenus of the Options menu and of the video area's context
// menu: "Go to Menu", "Next Chapter", "Previous Chapter", "Go to Root" and
// "Titles". One action per command serves both menus; "Titles" lists the
// disc's titles, read when the submenus are enabled for a new DVD.
#pragma once

#include <QList>
#include <QObject>
#include <functional>

#include "session/DvdControl.h"

class QAction;
class QMenu;

class TDvdMenus : public QObject {
    Q_OBJECT
  public:
    // `channel` answers the current channel.
    TDvdMenus(std::function<NerlaHandle()> channel, QObject* parent = nullptr);

    // Fills a "DVD" submenu (disabled until a DVD opens).
    void fill(QMenu* dvd);
    // A DVD opened (its titles are listed) or was released.
    void SetEnabled(bool enabled);

    QAction* GoToMenuAction() const { return goToMenu_; }
    QAction* NextChapterAction() const { return nextChapter_; }
    QAction* PreviousChapterAction() const { return previousChapter_; }
    QAction* GoToRootAction() const { return goToRoot_; }
    // "Title 1", "Title 2", ...: the same actions in both menus.
    const QList<QAction*>& titleActions() const { return titles_; }
    const QList<QMenu*>& menus() const { return menus_; }

  private:
    void ListTitles();

    corvane::TDvdControl control_;
    QAction* goToMenu_;
    QAction* nextChapter_;
    QAction* previousChapter_;
    QAction* goToRoot_;
    QList<QAction*> titles_;
    QList<QMenu*> menus_;
    QList<QMenu*> titleMenus_;
};
