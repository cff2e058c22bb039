/*
 * Sets up and tears down the surroundings of an update run in a test. The constructor makes the
 * SQL, CLIENT and SERVER folders under NetUpdate in the temporary program folder. It then points
 * UPVANE_SERVER_URL at the local server, after saving the earlier value so that the destructor can
 * restore it or unset it. The helpers publish files under /QuoravelUpdate/ on that server, add a
 * process or an address to the fake Os, and read back the database and the Bak folder. The free
 * functions build catalogue lines and read or write whole test files.
 */
#include "UpdateFixture.h"

#include "DbFixture.h"

#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>

// Both the old value and whether it was set are read in the initializer list, before the body
// overwrites the variable, because an unset variable and an empty one must be restored
// differently.
UpdateFixture::UpdateFixture(TempProgramFolder::Content content)
    : folder(content), m_previousUrl(qgetenv("UPVANE_SERVER_URL")), m_hadUrl(qEnvironmentVariableIsSet("UPVANE_SERVER_URL"))
{
    QDir root(folder.path());
    for (const char *kind : {"SQL", "CLIENT", "SERVER"})
        root.mkpath(QStringLiteral("NetUpdate/") + QLatin1String(kind));
    qputenv("UPVANE_SERVER_URL", server.baseUrl().toUtf8());
}

UpdateFixture::~UpdateFixture()
{
    if (m_hadUrl)
        qputenv("UPVANE_SERVER_URL", m_previousUrl);
    else
        qunsetenv("UPVANE_SERVER_URL");
}

void UpdateFixture::publish(const QString &path, const QByteArray &content)
{
    server.setFile(QStringLiteral("/QuoravelUpdate/") + path, content);
}

void UpdateFixture::publishCatalogue(const QStringList &lines)
{
    // Every line, the last one included, ends with CR LF, so {"a","b"} is published as
    // "a\r\nb\r\n".
    publish(QStringLiteral("UpdateCnt.txt"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
}

void UpdateFixture::mainProgramRunning()
{
    os.runningProcesses.append({4242, QStringLiteral("pQuoravel"), exePath() + QStringLiteral("pQuoravel")});
}

void UpdateFixture::offline()
{
    os.hostAddresses.insert(QStringLiteral("127.0.0.1"), QString());
}

QString UpdateFixture::value(const QString &sql) const
{
    db::Connection connection;
    connection.setConnectionString(folder.databasePath());
    connection.open();
    return FirstValue(&connection, sql);
}

QStringList UpdateFixture::backups() const
{
    return QDir(folder.filePath(QStringLiteral("Bak"))).entryList(QDir::Files);
}

QString CatalogueLine(const QString &version, const QString &kind, const QString &local, const QString &remote)
{
    // For example, ("2026120200", "SQL", "a.sql", "b.sql") gives "2026120200[SQL]a.sql\tb.sql".
    return version + u'[' + kind + u']' + local + u'\t' + remote;
}

bool WriteTestFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure, just as a failed open does.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadTestFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
