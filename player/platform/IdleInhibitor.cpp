/*
 * Asks the session bus to keep the desktop awake, first through the screen saver service and, if
 * that call fails, through the desktop portal. Both calls are asynchronous: a watcher owned by the
 * object delivers the reply on the event loop, where active_ is set and finished is emitted once
 * for each Inhibit call.
 */
#include "IdleInhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString kReason = QStringLiteral("Playing video");

}  // namespace

void TIdleInhibitor::Inhibit() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus, finished(false) is emitted before Inhibit returns, and the portal is
    // not tried.
    if (!bus.isConnected()) {
        emit finished(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"),
        QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
    call << QStringLiteral("corvane") << kReason;
    // The watcher is parented to this object, so it goes with the object if no reply ever arrives;
    // otherwise deleteLater frees it after the reply.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<unsigned> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            // Any error, including a missing service, falls through to the portal, and finished
            // then comes from TryPortal's reply.
            TryPortal();
            return;
        }
        cookie_ = reply.value();
        active_ = true;
        emit finished(true);
    });
}

void TIdleInhibitor::TryPortal() {
    // The empty first argument names no parent window.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    // 4: suspend, 8: idle.
    call << QString() << 4u + 8u << QVariantMap{{QStringLiteral("reason"), kReason}};
    // The bus is not checked again because this runs only after Inhibit found it connected.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        w->deleteLater();
        // Any reply that is not an error counts as accepted; cookie_ stays 0 on this path.
        active_ = !reply.isError();
        emit finished(active_);
    });
}
