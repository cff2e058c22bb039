#include "updater/ProcessControl.h"

#include "platform/os/Os.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// Upper case for a to z only, as the names are compared.
QString upperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return result;
}

// The unit name of the service: systemd names are written in lower case.
QString serviceUnit()
{
    return kServiceName.toLower();
}

} // namespace

int KillProcess(const QString &name)
{
    // An empty name is part of every name; it names no program.
    if (name.isEmpty())
        return 0;
    const QString wanted = upperAscii(name);
    const qint64 self = QCoreApplication::applicationPid();
    Os &os = Os::instance();
    int ended = 0;
    for (const Os::Process &process : os.processes()) {
        if (process.pid == self || !upperAscii(process.name).contains(wanted))
            continue;
        if (os.terminateProcess(process.pid))
            ++ended;
    }
    return ended;
}

void Delay(unsigned ms)
{
    QElapsedTimer clock;
    clock.start();
    // Each round sleeps in the event loop until an event comes or the time is up, so the
    // window is painted without the wait spinning.
    while (quint64(clock.elapsed()) <= ms) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(ms - clock.elapsed() + 1), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

void StopService()
{
    Os::instance().stopService(serviceUnit());
}

void StartService()
{
    Os::instance().startService(serviceUnit());
}
