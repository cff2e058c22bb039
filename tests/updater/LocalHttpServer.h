#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// A minimal HTTP server on 127.0.0.1 at a port the system chooses, for the updater's tests:
// it answers GET requests from a table of paths, 404 for any other path, and redirects where
// told to. It runs on the test's own event loop, which the client turns while it waits.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    LocalHttpServer();
    ~LocalHttpServer() override;

    bool isListening() const;
    QString baseUrl() const; // "http://127.0.0.1:<port>"

    void setFile(const QString &path, const QByteArray &content);
    void removeFile(const QString &path);
    void setRedirect(const QString &path, const QString &location);
    // The path answers with an error status such as 500.
    void setStatus(const QString &path, int status);
    // The body is sent in pieces of `chunkBytes`, one every `pauseMs`: a download that takes a while.
    void setPacing(int chunkBytes, int pauseMs);

    QStringList requests; // the paths asked for, in order

private:
    void serve(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const QByteArray &path);

    QTcpServer *m_server;
    QHash<QString, QByteArray> m_files;
    QHash<QString, QString> m_redirects;
    QHash<QString, int> m_statuses;
    int m_chunkBytes = 0;
    int m_pauseMs = 0;
};
