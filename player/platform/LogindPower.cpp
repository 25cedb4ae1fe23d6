/*
 * Calls logind's Manager method by name over the system bus, or over the connection given at
 * construction. The result is a message: empty on success, otherwise the text of the bus error or
 * the reply error. The call blocks the calling thread until logind answers or the timeout passes.
 */
#include "LogindPower.h"

#include <QDBusMessage>

QString TLogindPower::PowerOff() {
    return Call("PowerOff");
}

QString TLogindPower::Reboot() {
    return Call("Reboot");
}

QString TLogindPower::Call(const char* method) const {
    QDBusConnection bus = bus_ ? *bus_ : QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // A fixed text stands in for an empty bus error, because callers read an empty string as
        // success.
        return bus.lastError().message().isEmpty()
                   ? QStringLiteral("The system bus is not available.")
                   : bus.lastError().message();
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(method));
    // Not interactive: a request that needs authentication fails instead of asking.
    call << false;
    // Waits at most 25000 ms; a timeout comes back as an error message and is reported like any
    // other failure.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 25000);
    return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
}
