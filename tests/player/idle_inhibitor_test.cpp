// The idle inhibition on the test session's own D-Bus: the screen-saver
// service, the portal where that one is missing, and neither.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

#include "platform/IdleInhibitor.h"

// org.freedesktop.ScreenSaver as desktops offer it.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    // Each Inhibit call is recorded as "application|reason", so the test can compare the exact
    // pair that reached the service with one string.
    QStringList calls;
  public slots:
    // Returns a fixed cookie of 42; the test never reads it and only checks the recorded call and
    // that the inhibitor reports itself active.
    uint Inhibit(const QString& application, const QString& reason) {
        calls << application + QLatin1Char('|') + reason;
        return 42;
    }
};

// org.freedesktop.portal.Inhibit of the desktop portal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")
  public:
    // The `how` argument of each Inhibit call, in arrival order.
    QList<uint> flags;
  public slots:
    // Ignores the window and the options and records only `how`; the returned request path is a
    // fixed one.
    QDBusObjectPath Inhibit(const QString& window, uint how, const QVariantMap& options) {
        Q_UNUSED(window);
        Q_UNUSED(options);
        flags << how;
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

class IdleInhibitorTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void noServiceDoesNotHoldUpStartUp();
    void screenSaverService();
    void portalWhereTheScreenSaverIsMissing();

  private:
    // The services live on a connection of their own, as another program's would.
    QDBusConnection services_ =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("services"));
};

// Fails at once with a hint when the session bus is absent, because every case below needs it;
// services_ must also have its own connection.
void IdleInhibitorTest::initTestCase() {
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run inside scripts/test-session");
    QVERIFY(services_.isConnected());
}

// No fake service is registered here, yet Inhibit must still end: finished comes exactly once,
// with false, and the inhibitor stays inactive. The 30 s limit bounds the wait.
void IdleInhibitorTest::noServiceDoesNotHoldUpStartUp() {
    TIdleInhibitor inhibitor;
    QSignalSpy finished(&inhibitor, &TIdleInhibitor::finished);
    inhibitor.Inhibit();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!inhibitor.active());
}

void IdleInhibitorTest::screenSaverService() {
    FakeScreenSaver screenSaver;
    QVERIFY(services_.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver,
                                     QDBusConnection::ExportAllSlots));
    // The object is exported before the name is taken, so the path already answers once the name
    // appears on the bus.
    QVERIFY(services_.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
    TIdleInhibitor inhibitor;
    QSignalSpy finished(&inhibitor, &TIdleInhibitor::finished);
    inhibitor.Inhibit();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(inhibitor.active());
    QCOMPARE(screenSaver.calls, QStringList{QStringLiteral("corvane|Playing video")});
    // The name and object are removed so that the later portal case finds no screen-saver service
    // on the bus.
    services_.unregisterService(QStringLiteral("org.freedesktop.ScreenSaver"));
    services_.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
}

// Only the portal's name and object are offered here, so the inhibitor has to go through
// org.freedesktop.portal.Inhibit.
void IdleInhibitorTest::portalWhereTheScreenSaverIsMissing() {
    FakePortal portal;
    QVERIFY(services_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(services_.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    TIdleInhibitor inhibitor;
    QSignalSpy finished(&inhibitor, &TIdleInhibitor::finished);
    inhibitor.Inhibit();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY(inhibitor.active());
    // Suspend (4) and idle (8).
    QCOMPARE(portal.flags, QList<uint>{12u});
}

QTEST_MAIN(IdleInhibitorTest)
#include "idle_inhibitor_test.moc"
