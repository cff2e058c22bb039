#pragma once

#include "updater/UpdateView.h"

#include <QDialog>

#include <memory>

class QLabel;
class QProgressBar;
class QTabWidget;
class QTimer;
class UpdateSession;

// The updater's one dialog. It runs the whole update by itself once it is first shown: the
// database and the installed version, then the update, each started by a one-shot timer. The
// user cannot close it; every end of the run is an orderly stop, announced by stopped().
class TfrmServerUpdate : public QDialog, private UpdateView {
    Q_OBJECT
public:
    // `exePath` is the program folder; empty means the folder of the running program.
    explicit TfrmServerUpdate(const QString &exePath = QString(), QWidget *parent = nullptr);
    ~TfrmServerUpdate() override;

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QLabel *Label1;
    QWidget *TabSheet2;
    QLabel *Label2;
    QProgressBar *ProgressBar1;
    QTimer *TimerUpdateCheck;
    QTimer *TimerGetList;

    UpdateSession &session() { return *m_session; }
    bool isStopped() const { return m_stopped; }

    void FormCreate(const QString &exePath);
    // The first activation starts the run; later ones, such as the return from a message box, do not.
    void FormActivate();
    void TimerUpdateCheckTimer();
    void TimerGetListTimer();
    bool DownLoadFile(const QString &url, const QString &file);
    void ExeASQLFile(const QString &path);
    void IdHTTP1WorkBegin(qint64 total);
    void IdHTTP1Work(qint64 done);

signals:
    void stopped();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void stop();

    void setConnectStatus(const QString &text) override;
    void setStatus(const QString &text) override;
    void setCaption(const QString &text) override;
    void downloadStarting() override;
    void downloadBegins(qint64 totalBytes) override;
    void downloadWork(qint64 doneBytes) override;

    std::unique_ptr<UpdateSession> m_session;
    bool m_activated = false;
    bool m_stopped = false;
};
