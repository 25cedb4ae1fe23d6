/*
 * Builds the video device actions once, in the constructor. fillMenu can then be called for
 * several menus, so all of them share those same actions. Each action calls the opener with the
 * device number and the device's own name.
 */
#include "DeviceMenus.h"

#include <QAction>
#include <QMenu>

namespace {

const QString kCaption = QStringLiteral("Open Video Device");

}  // namespace

TDeviceMenus::TDeviceMenus(const QStringList& devices, Opener open, QObject* parent)
    : QObject(parent), devices_(!devices.isEmpty()) {
    if (!devices_) {
        auto* item = new QAction(kCaption, this);
        // With no device, the single item opens device 0 and passes the caption as the name.
        connect(item, &QAction::triggered, this, [open] { open(0, kCaption); });
        actions_ << item;
        return;
    }
    for (int i = 0; i < devices.size(); ++i) {
        const QString name = devices[i];
        // "&" in a name is no shortcut mark.
        auto* item =
            new QAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")), this);
        // Numbers count from 1: the second device is "VideoDevice2" and opens number 2.
        item->setObjectName(QStringLiteral("VideoDevice%1").arg(i + 1));
        connect(item, &QAction::triggered, this,
                [open, name, number = i + 1] { open(number, name); });
        actions_ << item;
    }
}

void TDeviceMenus::fillMenu(QMenu* menu, QAction* before) {
    if (!devices_) {
        menu->insertAction(before, actions_.first());
        return;
    }
    // Each call makes a new submenu owned by `menu`. The actions inside it stay owned by this
    // object.
    auto* devices = new QMenu(kCaption, menu);
    devices->setObjectName(QStringLiteral("OpenVideoDevice"));
    devices->addActions(actions_);
    menu->insertMenu(before, devices);
}
