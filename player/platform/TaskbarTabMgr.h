// TfspTaskbarTabMgr: makes the main window the window that owns the taskbar
// button. On the Linux desktop every top-level window has its own entry, so
// activation names the desktop entry the window belongs to (corvane.desktop,
// the name the launcher entry and MPRIS use too) and hands the window to the
// taskbar manager; deactivation takes both back.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;
class TfspTaskbarMgr;

class TfspTaskbarTabMgr : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kDesktopEntry = "corvane";

    TfspTaskbarTabMgr(QWidget& mainWindow, TfspTaskbarMgr& taskbar, QObject* parent = nullptr);
    ~TfspTaskbarTabMgr() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    QWidget* TaskbarWindow() const { return active_ ? &mainWindow_ : nullptr; }

  private:
    QWidget& mainWindow_;
    QPointer<TfspTaskbarMgr> taskbar_;
    bool active_ = false;
    QString previousEntry_;
};
