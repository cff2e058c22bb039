/*
 * Serves canned HTTP responses on a local port. Each socket buffers its request head up to the
 * blank line, takes the path from the request line and answers from the status, redirect or file
 * tables, logging the path in requests. Every response closes the connection; with pacing set,
 * large bodies go out piece by piece on a timer.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

LocalHttpServer::LocalHttpServer() : m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which baseUrl reads back through serverPort.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // Several connections may be pending for one signal, so all of them are drained.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::isListening() const
{
    return m_server->isListening();
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void LocalHttpServer::setFile(const QString &path, const QByteArray &content)
{
    m_files.insert(path, content);
}

void LocalHttpServer::removeFile(const QString &path)
{
    m_files.remove(path);
}

void LocalHttpServer::setRedirect(const QString &path, const QString &location)
{
    m_redirects.insert(path, location);
}

void LocalHttpServer::setStatus(const QString &path, int status)
{
    m_statuses.insert(path, status);
}

void LocalHttpServer::setPacing(int chunkBytes, int pauseMs)
{
    m_chunkBytes = chunkBytes;
    m_pauseMs = pauseMs;
}

void LocalHttpServer::serve(QTcpSocket *socket)
{
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (!buffer->contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        buffer->clear();
        // A request line with fewer than two words counts as /. For example, "GET /a%20b HTTP/1.1"
        // yields /a%20b, which respond decodes to "/a b".
        respond(socket, requestLine.size() >= 2 ? requestLine.at(1) : QByteArray("/"));
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void LocalHttpServer::respond(QTcpSocket *socket, const QByteArray &rawPath)
{
    const QString path = QUrl::fromPercentEncoding(rawPath);
    requests.append(path);
    QByteArray head;
    QByteArray body;
    // A status set for a path wins over a redirect or file for the same path, and any unknown path
    // gets 404.
    if (m_statuses.contains(path)) {
        body = "failed";
        head = "HTTP/1.1 " + QByteArray::number(m_statuses.value(path)) + " Failed\r\nContent-Type: text/plain\r\n";
    } else if (m_redirects.contains(path)) {
        head = "HTTP/1.1 302 Found\r\nLocation: " + m_redirects.value(path).toUtf8() + "\r\n";
    } else if (m_files.contains(path)) {
        body = m_files.value(path);
        head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n";
    } else {
        body = "not found";
        head = "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\n";
    }
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // With chunk 4 and a 10-byte body, bytes 0-3 go at once, then 4-7 and 8-9 on two ticks before
    // disconnecting.
    if (m_chunkBytes <= 0 || body.size() <= m_chunkBytes) {
        socket->write(body);
        socket->disconnectFromHost();
        return;
    }
    // Paced: one piece now, the rest on a timer of the socket's own.
    auto *timer = new QTimer(socket);
    auto offset = std::make_shared<qsizetype>(0);
    const int chunk = m_chunkBytes;
    const QPointer<QTcpSocket> guard(socket);
    auto sendPiece = [guard, timer, offset, body, chunk] {
        // The guard stops pieces once the socket has gone; the timer is the socket's child and is
        // destroyed with it.
        if (!guard)
            return;
        guard->write(body.mid(*offset, chunk));
        *offset += chunk;
        if (*offset >= body.size()) {
            timer->stop();
            guard->disconnectFromHost();
        }
    };
    connect(timer, &QTimer::timeout, socket, sendPiece);
    sendPiece();
    timer->start(m_pauseMs);
}
