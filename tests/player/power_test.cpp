// "Shutdown the computer" and "Restart the computer" as logind sees them: a
// stand-in for org.freedesktop.login1 on the test session's bus, served
// from a thread of its own, records the calls or refuses them.
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QTest>
#include <QThread>
#include <mutex>

#include "platform/LogindPower.h"

namespace {

// Exported with all its slots, so PowerOff and Reboot are answered under the manager interface.
// QDBusContext supplies sendErrorReply, which turns the reply to the call being served into an
// error.
class Logind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    QStringList calls() {
        // The slots run on the server thread while the test reads from its own thread, so every
        // access to calls_ and refuse_ goes through mutex_.
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void refuse(bool on) {
        std::lock_guard lock(mutex_);
        refuse_ = on;
    }

  public slots:
    void PowerOff(bool interactive) { Called(QStringLiteral("PowerOff"), interactive); }
    void Reboot(bool interactive) { Called(QStringLiteral("Reboot"), interactive); }

  private:
    // Each call is logged as its name and argument, e.g. "PowerOff(false)", before the refusal is
    // checked, so a refused call still shows in calls().
    void Called(const QString& method, bool interactive) {
        std::lock_guard lock(mutex_);
        calls_ << QStringLiteral("%1(%2)").arg(method, interactive ? "true" : "false");
        if (refuse_) {
            sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("Interactive authentication required."));
        }
    }

    std::mutex mutex_;
    QStringList calls_;
    bool refuse_ = false;
};

}  // namespace

class PowerTest : public QObject {
    Q_OBJECT
  private slots:
    void requestsReachLogind();
    void withoutLogindTheErrorIsSaid();
};

void PowerTest::requestsReachLogind() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        QSKIP("no session bus (run inside scripts/test-session)");
    }
    QThread server;
    server.start();
    Logind logind;
    logind.moveToThread(&server);
    QDBusConnection serverBus =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("logind"));
    QVERIFY(serverBus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.login1")));

    TLogindPower power(QDBusConnection::sessionBus());
    // An empty string means the request went through.
    QCOMPARE(power.PowerOff(), QString());
    QCOMPARE(power.Reboot(), QString());
    // Never interactive: no password prompt from a film's end.
    QCOMPARE(logind.calls(),
             (QStringList{QStringLiteral("PowerOff(false)"), QStringLiteral("Reboot(false)")}));
    logind.refuse(true);
    QCOMPARE(power.PowerOff(), QStringLiteral("Interactive authentication required."));

    // Name and object are released before the connection and the thread go, so the next test finds
    // nobody owning org.freedesktop.login1.
    serverBus.unregisterService(QStringLiteral("org.freedesktop.login1"));
    serverBus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
    server.quit();
    server.wait();
}

void PowerTest::withoutLogindTheErrorIsSaid() {
    if (!QDBusConnection::sessionBus().isConnected()) {
        QSKIP("no session bus (run inside scripts/test-session)");
    }
    // Nobody owns the name on this bus: the bus's own error comes back.
    TLogindPower power(QDBusConnection::sessionBus());
    const QString error = power.Reboot();
    // Only the service name is checked, not the full wording of the bus's message.
    QVERIFY2(error.contains(QStringLiteral("org.freedesktop.login1")), qPrintable(error));
}

QTEST_MAIN(PowerTest)
#include "power_test.moc"
