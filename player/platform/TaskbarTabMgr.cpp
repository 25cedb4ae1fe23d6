/*
 * Switches the application's desktop entry name and the taskbar manager's window together, and
 * restores the earlier name on deactivation.
 */
#include "TaskbarTabMgr.h"

#include <QGuiApplication>
#include <QWidget>

#include "TaskbarMgr.h"

TfspTaskbarTabMgr::TfspTaskbarTabMgr(QWidget& mainWindow, TfspTaskbarMgr& taskbar, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), taskbar_(&taskbar) {}

// Deactivates, so the desktop file name is put back.
TfspTaskbarTabMgr::~TfspTaskbarTabMgr() {
    SetActive(false);
}

void TfspTaskbarTabMgr::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        // Saved at each activation, so deactivation restores whatever name was set before.
        previousEntry_ = QGuiApplication::desktopFileName();
        QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopEntry));
        if (taskbar_) {
            taskbar_->SetTaskbarWindow(&mainWindow_);
        }
    } else {
        if (taskbar_) {
            taskbar_->SetTaskbarWindow(nullptr);
        }
        QGuiApplication::setDesktopFileName(previousEntry_);
    }
}
