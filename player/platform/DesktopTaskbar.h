// The taskbar of the Linux desktop. Progress goes out as the launcher entry's
// Update signal (com.canonical.Unity.LauncherEntry, read by KDE Plasma, the
// GNOME docks and others) for "application://corvane.desktop"; a dock that
// starts later asks for it with Query, and when the Unity launcher's service
// (com.canonical.Unity) comes up, it is sent again. The error state marks the entry
// urgent. The overlay icon is drawn over the window's own icon (the picture
// X11 taskbars show on the window's button). The thumbnail buttons are
// pressed through MPRIS (TMpris), so the toolbar is only kept here.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include "TaskbarList.h"

class TDesktopTaskbarList : public QObject, public ITaskbarList {
    Q_OBJECT
  public:
    static constexpr const char* kPath = "/com/canonical/unity/launcherentry/corvane";
    static constexpr const char* kApplication = "application://corvane.desktop";

    explicit TDesktopTaskbarList(QObject* parent = nullptr);
    ~TDesktopTaskbarList() override;

    // The session bus is there (the Query object is registered on it).
    bool HrInit() override;
    void SetProgressState(QWidget* window, uint32_t flag) override;
    void SetProgressValue(QWidget* window, uint64_t value, uint64_t maximum) override;
    void SetOverlayIcon(QWidget* window, const QIcon& icon) override;
    void ThumbBarAddButtons(QWidget* window, const QList<TThumbButtonInfo>& buttons) override;
    void ThumbBarUpdateButtons(QWidget* window, const QList<TThumbButtonInfo>& buttons) override;

    static constexpr const char* kLauncherService = "com.canonical.Unity";

    // The launcher entry's properties as they stand.
    QVariantMap Properties() const;
    const QList<TThumbButtonInfo>& buttons() const { return buttons_; }

  signals:
    // A launcher came up on the bus: the state is to be sent again.
    void taskbarCreated();

  private:
    void Send();

    bool connected_ = false;
    bool registered_ = false;
    uint32_t flag_ = TBPF_NOPROGRESS;
    uint64_t value_ = 0;
    uint64_t maximum_ = 0;
    QVariantMap sent_;
    QPointer<QWidget> iconWindow_;
    QIcon ownIcon_;  // the window's icon without the overlay
    QList<TThumbButtonInfo> buttons_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

// The window icon with `overlay` over its lower right quarter.
QIcon iconWithOverlay(const QIcon& base, const QIcon& overlay);

class TLauncherEntryAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.Unity.LauncherEntry")
  public:
    explicit TLauncherEntryAdaptor(TDesktopTaskbarList* parent);

  public slots:
    // (application, properties) as the last Update said.
    QString Query(QVariantMap& properties);

  private:
    TDesktopTaskbarList& taskbar_;
};
