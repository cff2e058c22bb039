#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Progress of one download in bytes: `begin` once the size is known, `work` as bytes arrive.
struct DownloadProgress {
    std::function<void(qint64 totalBytes)> begin;
    std::function<void(qint64 doneBytes)> work;
};

// Fetches `url` into memory with a GET of a client of its own, redirects followed. The event
// loop turns while it waits, so the window stays painted. Nothing when the server cannot be
// reached, answers with anything but success, or stalls for `stallTimeoutMs`.
std::optional<QByteArray> FetchUrl(const QString &url, const DownloadProgress &progress = {},
                                   int stallTimeoutMs = 30000);

// The first IPv4 address of a host name as dotted text, "" when it cannot be resolved.
QString GetHostIP(const QString &host);
