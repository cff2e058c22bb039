/*
 * Shows the updater's dialog and runs the update from it in two timed steps. The first showing or
 * activation calls FormActivate, which starts TimerUpdateCheck once; its handler asks the session
 * to connect to the database and, on success, starts TimerGetList and turns to the download page,
 * whose handler runs the session's update. The session is created in FormCreate and owned by the
 * form, and it reports back through the private UpdateView methods, which write the labels,
 * caption and progress bar. Closing and Escape are refused until stop() sets m_stopped, emits
 * stopped() and closes the window.
 */
#include "updater/uMain.h"

#include "updater/UpdateSession.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace {

QLabel *statusLabel(const char *name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QTimer *oneShotTimer(const char *name, QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setObjectName(QString::fromLatin1(name));
    // The timers are not single-shot: each handler stops its own timer first, so each fires once,
    // 500 ms after it is started.
    timer->setInterval(500);
    return timer;
}

} // namespace

TfrmServerUpdate::TfrmServerUpdate(const QString &exePath, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmServerUpdate"));
    setWindowTitle(QStringLiteral("Quoravel自动升级"));
    setFixedSize(466, 113);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Created without a parent; addTab reparents the page into the tab widget.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Label1 = statusLabel("Label1", QStringLiteral("正在连接数据库……"), TabSheet1);
    auto *page1 = new QVBoxLayout(TabSheet1);
    page1->addWidget(Label1);
    PageControl1->addTab(TabSheet1, QStringLiteral("连接数据库"));

    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    Label2 = statusLabel("Label2", QStringLiteral("正在下载更新目录文件……"), TabSheet2);
    ProgressBar1 = new QProgressBar(TabSheet2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->setContentsMargins(8, 2, 8, 6);
    page2->setSpacing(2);
    page2->addWidget(Label2, 1);
    page2->addWidget(ProgressBar1);
    PageControl1->addTab(TabSheet2, QStringLiteral("下载更新文件"));
    PageControl1->setCurrentWidget(TabSheet1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1);

    TimerUpdateCheck = oneShotTimer("TimerUpdateCheck", this);
    TimerGetList = oneShotTimer("TimerGetList", this);
    connect(TimerUpdateCheck, &QTimer::timeout, this, &TfrmServerUpdate::TimerUpdateCheckTimer);
    connect(TimerGetList, &QTimer::timeout, this, &TfrmServerUpdate::TimerGetListTimer);

    FormCreate(exePath);
}

// Defined here, not in the header, so UpdateSession is a complete type where the unique_ptr
// deletes it.
TfrmServerUpdate::~TfrmServerUpdate() = default;

void TfrmServerUpdate::FormCreate(const QString &exePath)
{
    // The session takes the server address and the program folder: the folder of the
    // updater's own file unless a test gives another.
    const QString folder = exePath.isEmpty() ? QDir::cleanPath(QCoreApplication::applicationDirPath()) : exePath;
    // The cast reaches the privately inherited interface, which outside code cannot convert to;
    // the session goes with the form when the form is destroyed.
    m_session = std::make_unique<UpdateSession>(folder, static_cast<UpdateView &>(*this));
}

void TfrmServerUpdate::FormActivate()
{
    if (m_activated)
        return;
    m_activated = true;
    TimerUpdateCheck->start();
}

void TfrmServerUpdate::TimerUpdateCheckTimer()
{
    // Stopped before the long call, so the timer cannot fire again while the call runs, even
    // inside a nested event loop.
    TimerUpdateCheck->stop();
    // A failed connection ends the run at once; the download page is never shown.
    if (!m_session->ConnectDatabase()) {
        stop();
        return;
    }
    TimerGetList->start();
    PageControl1->setCurrentWidget(TabSheet2);
}

void TfrmServerUpdate::TimerGetListTimer()
{
    TimerGetList->stop();
    // Whatever happens inside Update, the run ends right after it returns.
    m_session->Update();
    stop();
}

bool TfrmServerUpdate::DownLoadFile(const QString &url, const QString &file)
{
    return m_session->DownLoadFile(url, file);
}

void TfrmServerUpdate::ExeASQLFile(const QString &path)
{
    m_session->ExeASQLFile(path);
}

// Example: a total of 1,234,567 bytes gives the range 0..12345. A total under 100 bytes, or a
// negative one, divides to 0 (C++ truncates toward zero), and a 0..0 range makes QProgressBar show
// a busy indicator instead.
void TfrmServerUpdate::IdHTTP1WorkBegin(qint64 total)
{
    // The bar counts hundreds of bytes.
    ProgressBar1->setRange(0, int(std::min<qint64>(total / 100, std::numeric_limits<int>::max())));
    ProgressBar1->setValue(0);
}

void TfrmServerUpdate::IdHTTP1Work(qint64 done)
{
    // Clamped to the maximum, so a transfer longer than announced leaves the bar full: 2,000,000
    // bytes done against a maximum of 12345 gives 12345.
    ProgressBar1->setValue(int(std::min<qint64>(done / 100, ProgressBar1->maximum())));
}

void TfrmServerUpdate::stop()
{
    // Must be set before close(), or closeEvent would ignore the close.
    m_stopped = true;
    // main connects this with a queued connection, so the application exits only after close() has
    // returned to the event loop.
    emit stopped();
    close();
}

void TfrmServerUpdate::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Together with m_activated, whichever of this and showEvent comes first starts the run; later
    // activations do nothing.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmServerUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Some window systems never activate a window that was not clicked.
    FormActivate();
}

void TfrmServerUpdate::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open through the whole run, whatever asked for the
    // close.
    if (m_stopped)
        event->accept();
    else
        event->ignore();
}

void TfrmServerUpdate::reject()
{
    // Escape does not end the update; only the run itself does.
    if (m_stopped)
        QDialog::reject();
}

void TfrmServerUpdate::setConnectStatus(const QString &text)
{
    Label1->setText(text);
    // repaint, not update: the session runs synchronously inside a timer handler, so no paint
    // event would be processed until it returns.
    Label1->repaint();
}

void TfrmServerUpdate::setStatus(const QString &text)
{
    Label2->setText(text);
    Label2->repaint();
}

void TfrmServerUpdate::setCaption(const QString &text)
{
    setWindowTitle(text);
}

void TfrmServerUpdate::downloadStarting()
{
    // Only the value is reset; the range stays as the last downloadBegins left it.
    ProgressBar1->setValue(0);
}

void TfrmServerUpdate::downloadBegins(qint64 totalBytes)
{
    IdHTTP1WorkBegin(totalBytes);
}

void TfrmServerUpdate::downloadWork(qint64 doneBytes)
{
    IdHTTP1Work(doneBytes);
}
