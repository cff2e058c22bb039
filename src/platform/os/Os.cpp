/*
 * Gives the program operating-system services through the Os interface: starting programs and
 * documents, listing and ending processes, controlling services and resolving host names.
 * Os::instance() returns the current implementation, which is SystemOs until Os::install replaces
 * it. SystemOs works on Linux through /proc, detached QProcess launches, systemctl and
 * getaddrinfo. ReadProcessTable takes the /proc folder as a parameter.
 */
#include "platform/os/Os.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <csignal>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace {

bool runQuietly(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess p;
    p.start(program, arguments);
    // Each wait has the full timeout, so a call can take up to twice timeoutMs.
    if (!p.waitForStarted(timeoutMs))
        return false;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // The kill is followed by a short wait so the child is reaped before QProcess is
        // destroyed.
        p.waitForFinished(1000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool processAlive(qint64 pid)
{
    // Signal 0 only checks that the pid exists and can be signalled.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return false;
    // A zombie has ended; it only waits for its parent to collect its exit status.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The program name in parentheses may itself contain ')', so the last one is taken; the state
    // letter sits two bytes after it, e.g. "42 (a) b) Z 1" gives 'Z'.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

class SystemOs final : public Os {
public:
    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        const QFileInfo info(program);
        if (!info.exists() || !info.isExecutable() || info.isDir())
            return false;
        // The program runs with its own folder as working directory.
        return QProcess::startDetached(info.absoluteFilePath(), arguments, info.absolutePath());
    }

    bool openDocument(const QString &path) override
    {
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return false;
        return QProcess::startDetached(opener, {path});
    }

    bool openInBrowser(const QString &target) override
    {
        // A browser is started for the purpose, as on the desktop the help page is meant for;
        // xdg-open is only the last resort because it may hand a local page to an editor.
        static const char *const browsers[] = {"x-www-browser", "sensible-browser", "firefox-esr",
                                               "firefox", "chromium", "google-chrome", "xdg-open"};
        // A relative path is resolved against the current directory and becomes a file URL; text
        // that gives no valid URL is passed through as it is.
        const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
        const QString argument = url.isValid() ? url.toString() : target;
        for (const char *name : browsers) {
            const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(name));
            if (!exe.isEmpty())
                return QProcess::startDetached(exe, {argument});
        }
        return false;
    }

    QList<Process> processes() override { return ReadProcessTable(QStringLiteral("/proc")); }

    bool terminateProcess(qint64 pid) override
    {
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), SIGTERM) != 0)
            return false;
        // Give the program a moment to finish its current statement, then insist.
        QElapsedTimer timer;
        timer.start();
        // Polls every 50 ms for up to 3 seconds before SIGKILL; the result is true once SIGTERM
        // was delivered, whether the process ended by itself or was killed.
        while (processAlive(pid) && timer.elapsed() < 3000)
            QThread::msleep(50);
        if (processAlive(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        return true;
    }

    bool stopService(const QString &name) override
    {
        return runQuietly(QStringLiteral("systemctl"), {QStringLiteral("stop"), name}, 60000);
    }

    bool startService(const QString &name) override
    {
        return runQuietly(QStringLiteral("systemctl"), {QStringLiteral("start"), name}, 60000);
    }

    QString resolveHost(const QString &host) override
    {
        addrinfo hints{};
        // Only IPv4 addresses are asked for, and only the first result is used.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *found = nullptr;
        if (host.isEmpty() || ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &found) != 0 || !found)
            return QString();
        const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
        // s_addr is in network byte order, so its bytes in memory are already in dotted order.
        const auto *bytes = reinterpret_cast<const unsigned char *>(&address->sin_addr.s_addr);
        const QString text = QStringLiteral("%1.%2.%3.%4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]);
        ::freeaddrinfo(found);
        return text;
    }
};

SystemOs g_systemOs;
Os *g_os = &g_systemOs;

} // namespace

Os &Os::instance()
{
    return *g_os;
}

Os *Os::install(Os *os)
{
    Os *previous = g_os;
    // A null pointer restores the system implementation; the previous one is returned so the
    // caller can put it back.
    g_os = os ? os : &g_systemOs;
    return previous;
}

QList<Os::Process> ReadProcessTable(const QString &procFolder)
{
    QList<Os::Process> result;
    const QDir proc(procFolder);
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Only numeric entries are processes.
        if (!ok)
            continue;
        Os::Process p;
        p.pid = pid;
        // The exe link cannot be read for processes of other users, so those fall back to cmdline.
        p.exePath = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (!p.exePath.isEmpty()) {
            p.name = QFileInfo(p.exePath).fileName();
        } else {
            // The arguments are separated by NUL bytes; the first is the program as started.
            QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly)) {
                const QByteArray all = cmdline.readAll();
                const qsizetype end = all.indexOf('\0');
                p.name = QFileInfo(QFile::decodeName(end < 0 ? all : all.left(end))).fileName();
            }
        }
        // Entries with neither a readable exe link nor a cmdline (kernel threads have an empty
        // one) have no name and are left out.
        if (!p.name.isEmpty())
            result.append(p);
    }
    return result;
}
