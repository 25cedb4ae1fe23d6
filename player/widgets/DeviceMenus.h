// The "Open Video Device" menus of the menu bar's File menu and of the
// context menu: one item per video capture device, in the engine's order,
// each item one action shown in both menus. The device's number (from 1) is
// its place in the list. With no device, "Open Video Device" is itself the
// item and opens device 0.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QAction;
class QMenu;

class TDeviceMenus : public QObject {
    Q_OBJECT
  public:
    using Opener = std::function<void(int number, const QString& name)>;

    TDeviceMenus(const QStringList& devices, Opener open, QObject* parent = nullptr);

    // Puts "Open Video Device" into `menu` before `before` (at the end when null).
    void fillMenu(QMenu* menu, QAction* before);

    // The device items in order; the one plain item when there is none.
    const QList<QAction*>& actions() const { return actions_; }

  private:
    QList<QAction*> actions_;
    bool devices_ = false;
};
