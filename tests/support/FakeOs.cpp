/*
 * Replaces the installed Os with a recorder for the fixture's lifetime. Each request is appended
 * to calls, and results come from the public switches and tables the test sets.
 */
#include "FakeOs.h"

// install returns the Os it replaces, which the destructor puts back, so nested fakes restore
// correctly only when they end in reverse order.
FakeOs::FakeOs() : m_previous(Os::install(this)) {}

FakeOs::~FakeOs()
{
    Os::install(m_previous);
}

QStringList FakeOs::targets(const QString &what) const
{
    QStringList result;
    for (const Call &c : calls)
        if (c.what == what)
            result << c.target;
    return result;
}

bool FakeOs::startProgram(const QString &program, const QStringList &arguments)
{
    calls.append({QStringLiteral("startProgram"), program, arguments});
    return startSucceeds;
}

bool FakeOs::openDocument(const QString &path)
{
    calls.append({QStringLiteral("openDocument"), path, {}});
    return startSucceeds;
}

bool FakeOs::openInBrowser(const QString &target)
{
    calls.append({QStringLiteral("openInBrowser"), target, {}});
    return startSucceeds;
}

QList<Os::Process> FakeOs::processes()
{
    return runningProcesses;
}

bool FakeOs::terminateProcess(qint64 pid)
{
    calls.append({QStringLiteral("terminate"), QString::number(pid), {}});
    // A refused pid stays in runningProcesses; a pid that is not listed also gets false.
    if (refuseTerminate.contains(pid))
        return false;
    for (qsizetype i = 0; i < runningProcesses.size(); ++i) {
        if (runningProcesses.at(i).pid == pid) {
            // Only the first entry with that pid is removed.
            runningProcesses.removeAt(i);
            return true;
        }
    }
    return false;
}

bool FakeOs::stopService(const QString &name)
{
    calls.append({QStringLiteral("stopService"), name, {}});
    return serviceSucceeds;
}

bool FakeOs::startService(const QString &name)
{
    calls.append({QStringLiteral("startService"), name, {}});
    return serviceSucceeds;
}

QString FakeOs::resolveHost(const QString &host)
{
    calls.append({QStringLiteral("resolveHost"), host, {}});
    if (hostAddresses.contains(host))
        return hostAddresses.value(host);
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return QString();
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return QString();
    }
    return host;
}
