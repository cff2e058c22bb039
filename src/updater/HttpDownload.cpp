/*
 * Downloads a URL into memory with Qt networking while a local event loop keeps the interface
 * responsive, and resolves host names through the platform layer. FetchUrl refuses anything but a
 * valid http or https address before sending a request. It reports progress through the caller's
 * callbacks. It returns the body only for a reply with no network error and a 2xx status.
 */
#include "updater/HttpDownload.h"

#include "platform/os/Os.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

std::optional<QByteArray> FetchUrl(const QString &url, const DownloadProgress &progress, int stallTimeoutMs)
{
    const QUrl address(url, QUrl::TolerantMode);
    const QString scheme = address.scheme();
    if (!address.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    QNetworkAccessManager client;
    // Redirects are followed except from https down to http.
    client.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request(address);
    // The transfer timeout counts from the last data received, so a slow but steady download is
    // not cut off.
    request.setTransferTimeout(stallTimeoutMs);
    const std::unique_ptr<QNetworkReply> reply(client.get(request));

    bool begun = false;
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                     [&progress, &begun](qint64 done, qint64 total) {
                         // A server that sends no length reports total -1; begin then waits for a
                         // known length, and if none comes only work is ever called.
                         if (!begun && total >= 0) {
                             begun = true;
                             if (progress.begin)
                                 progress.begin(total);
                         }
                         if (progress.work)
                             progress.work(done);
                     });
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that finished before the connection was made would never emit finished again, so the
    // loop is entered only while it is still running.
    if (!reply->isFinished())
        loop.exec();

    if (reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    // A reply without a status attribute converts to 0 and is refused like any code outside 200 to
    // 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299)
        return std::nullopt;
    return reply->readAll();
}

QString GetHostIP(const QString &host)
{
    return Os::instance().resolveHost(host);
}
