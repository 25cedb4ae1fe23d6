// An HTTP server on 127.0.0.1 run by the test's own event loop: each path
// answers as its route says, and every request is kept for the test to read.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

class HttpTestServer : public QObject {
  public:
    struct Route {
        enum class Kind {
            Answer,   // status, headers and body, in pieces of 1024 bytes
            Silent,   // reads the request and never answers
            Endless,  // a body without a length that goes on (up to 64 MiB)
        };
        Kind kind = Kind::Answer;
        int status = 200;
        QByteArray body;
        QByteArray headers;  // extra header lines, each ending in "\r\n"
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray head;  // the request line and the header lines
        QByteArray body;
        QByteArray header(const QByteArray& name) const {
            for (const QByteArray& line : head.split('\n')) {
                const int colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) {
                    return line.mid(colon + 1).trimmed();
                }
            }
            return {};
        }
    };

    HttpTestServer() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                socket->setParent(this);
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    bool listening() const { return server_.isListening(); }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    void route(const QByteArray& path, const Route& route) { routes_[path] = route; }
    QList<Request> requests;
    qint64 endlessSent = 0;  // bytes of endless bodies written so far

    // An address where nothing listens.
    static QString closedUrl(const QString& path) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }

  private:
    void Read(QTcpSocket* socket) {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        Request request;
        request.head = buffer.left(end);
        const QList<QByteArray> first = request.head.split('\r').first().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        const qsizetype length = request.header("Content-Length").toLongLong();
        if (buffer.size() < end + 4 + length) {
            return;
        }
        request.body = buffer.mid(end + 4, length);
        pending_.remove(socket);
        requests << request;
        Answer(socket,
               routes_.value(request.path, Route{Route::Kind::Answer, 404, "no such page"}));
    }

    void Answer(QTcpSocket* socket, const Route& route) {
        if (route.kind == Route::Kind::Silent) {
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n" +
                          route.headers + "Connection: close\r\n";
        if (route.kind == Route::Kind::Endless) {
            socket->write(head + "\r\n");
            const auto more = [this, socket] {
                if (endlessSent < (qint64(64) << 20) && socket->bytesToWrite() < (1 << 20)) {
                    endlessSent += socket->write(QByteArray(64 * 1024, 'x'));
                }
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        socket->write(head + "Content-Length: " + QByteArray::number(route.body.size()) +
                      "\r\n\r\n");
        // One piece at a time, each once the one before has gone out.
        auto rest = std::make_shared<QByteArray>(route.body);
        const auto next = [socket, rest] {
            if (rest->isEmpty()) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(rest->left(1024));
            rest->remove(0, 1024);
        };
        connect(socket, &QTcpSocket::bytesWritten, socket, next);
        next();
    }

    QTcpServer server_;
    QMap<QByteArray, Route> routes_;
    QMap<QTcpSocket*, QByteArray> pending_;
};
