#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Everything the programs ask of the operating system: starting programs, documents and the
// browser, the process list, the service and the name resolver. Tests install a fake.
class Os {
public:
    struct Process {
        qint64 pid = 0;
        QString name;    // the executable's file name, never cut short
        QString exePath; // full path when known
    };

    virtual ~Os() = default;

    // Starts an executable detached with its arguments; false when it could not be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    // Opens a document or folder with the desktop's default program.
    virtual bool openDocument(const QString &path) = 0;
    // Starts a web browser for a web address or a local page.
    virtual bool openInBrowser(const QString &target) = 0;
    virtual QList<Process> processes() = 0;
    virtual bool terminateProcess(qint64 pid) = 0;
    virtual bool stopService(const QString &name) = 0;
    virtual bool startService(const QString &name) = 0;
    // The first IPv4 address of a host name as dotted text ("%d.%d.%d.%d"), "" when the name
    // cannot be resolved.
    virtual QString resolveHost(const QString &host) = 0;

    static Os &instance();
    // Installs `os` (not owned) and returns the previous one; nullptr restores the real one.
    static Os *install(Os *os);
};

// The processes listed in a folder laid out like /proc. A process is named after the target of
// its "exe" link, or after the first word of its command line when the link cannot be read (a
// process of another user); "comm" is never used, since the kernel cuts it at 15 characters.
QList<Os::Process> ReadProcessTable(const QString &procFolder);
