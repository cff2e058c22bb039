#pragma once

#include <QString>

// What an update shows while it runs; the updater's window implements it.
class UpdateView {
public:
    virtual ~UpdateView() = default;

    virtual void setConnectStatus(const QString &text) = 0; // status of the database stage
    virtual void setStatus(const QString &text) = 0;        // status line of the update, painted at once
    virtual void setCaption(const QString &text) = 0;
    virtual void downloadStarting() = 0;                    // the progress bar back to 0
    virtual void downloadBegins(qint64 totalBytes) = 0;
    virtual void downloadWork(qint64 doneBytes) = 0;
};
