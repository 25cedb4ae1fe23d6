#include "SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFileInfo>

#include "Mpris.h"

namespace corvane {

bool HandOverToRunningPlayer(const CommandLine& line) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QString::fromLatin1(TMpris::kService);
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(service).value()) {
        return false;
    }
    QDBusMessage call;
    if (line.action == CommandLine::Action::Open && !line.path.isEmpty()) {
        call = QDBusMessage::createMethodCall(service, QString::fromLatin1(TMpris::kPath),
                                              QStringLiteral("org.corvane.Player"),
                                              QStringLiteral("OpenFile"));
        // The running player has its own working folder; an address stays
        // as it is, and a file that does not exist is handed over all the
        // same, for the running player to say so.
        const bool address = line.path.contains(QLatin1String("://"));
        call << (address ? line.path : QFileInfo(line.path).absoluteFilePath()) << line.layout;
    } else {
        // Nothing to open (or a playlist, which the running player does not
        // take over): bring it to the front.
        call = QDBusMessage::createMethodCall(service, QString::fromLatin1(TMpris::kPath),
                                              QStringLiteral("org.mpris.MediaPlayer2"),
                                              QStringLiteral("Raise"));
    }
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace corvane
