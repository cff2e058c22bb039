#pragma once

#include "FakeOs.h"
#include "LocalHttpServer.h"
#include "RecordingPrompts.h"
#include "TempProgramFolder.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Everything an update run of a test needs: a throw-away program folder with the package
// folder's kind folders, an update server on 127.0.0.1 that UPVANE_SERVER_URL points at while
// the fixture lives, the fake Os (nothing is started or ended for real) and recorded prompts.
class UpdateFixture {
public:
    explicit UpdateFixture(TempProgramFolder::Content content = TempProgramFolder::SchemaOnly);
    ~UpdateFixture();
    UpdateFixture(const UpdateFixture &) = delete;
    UpdateFixture &operator=(const UpdateFixture &) = delete;

    TempProgramFolder folder;
    LocalHttpServer server;
    FakeOs os;
    RecordingPrompts prompts;

    QString exePath() const { return folder.path(); }

    // A file below "/QuoravelUpdate/" on the server.
    void publish(const QString &path, const QByteArray &content);
    // The catalogue, lines ending with CR LF.
    void publishCatalogue(const QStringList &lines);
    // The main program appears in the process list, so an online run ends it.
    void mainProgramRunning();
    // No name can be resolved: the run goes offline.
    void offline();

    // The first value of `sql` in the database file, read through a connection of its own.
    QString value(const QString &sql) const;
    // The names of the files in Bak/.
    QStringList backups() const;

private:
    QByteArray m_previousUrl;
    bool m_hadUrl = false;
};

// One catalogue line.
QString CatalogueLine(const QString &version, const QString &kind, const QString &local, const QString &remote);

bool WriteTestFile(const QString &path, const QByteArray &bytes);
QByteArray ReadTestFile(const QString &path);

// Versions of the tests: the schema's installed version and two later ones.
inline const QString kVersionA = QStringLiteral("2026120100");
inline const QString kVersionB = QStringLiteral("2026120200");
inline const QString kVersionC = QStringLiteral("2026120300");
