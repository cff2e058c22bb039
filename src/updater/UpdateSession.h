#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

class UpdateView;

// The program the updater ends before it replaces files and starts when it is done.
inline const QString kMainProgram = QStringLiteral("pQuoravel");

// One run of the updater: the database and the installed version, then the update itself,
// online from the update server or from a package folder the user chooses. Every message goes
// through Prompts; every step is shown through the view.
class UpdateSession {
public:
    UpdateSession(const QString &exePath, UpdateView &view);

    // The update server: UPVANE_SERVER_URL when set (tests point it at a server of their own),
    // the built-in address otherwise; never with a trailing "/".
    static QString DefaultServerURL();

    QString ServerURL;
    QString ExePath;      // the program folder, ending with "/"
    QString InstalledVer; // TPara.ClientVer when the run started
    QString NewVer;       // the highest version of the catalogue
    QString PackagePath;  // the package folder, ending with "/"
    QStringList ListBoxML;       // the catalogue's lines
    QStringList ListUpdateFiles; // the chosen entries
    QStringList MemoCmd;         // the lines of the last script run
    db::Connection ADOConnection1;

    // The waits around the server files, in milliseconds.
    struct Waits {
        unsigned service = 5000;
        unsigned serverFile = 1000;
    } waits;

    QString databasePath() const { return ExePath + QStringLiteral("DB/Data.MDB"); }

    // Opens the database and reads the installed version; false once the user has been told
    // why the run cannot go on.
    bool ConnectDatabase();

    // The update; when it returns, the program stops.
    void Update();

    // Fetches `url` into the file `file`, creating the file's folder when it is missing (only
    // that last level). False when the fetch failed, silently, or the file could not be
    // written, after telling the user.
    bool DownLoadFile(const QString &url, const QString &file);

    void ExeASQLFile(const QString &path);

private:
    void updateOnline();
    void updateOffline();
    bool chooseEntries();
    void applyPackage(bool serverStep);
    bool backupDatabase();
    void runScripts();
    void updateServerFiles();
    void updateClientFiles();
    void copyPackageFile(const QString &source, const QString &target);
    void stopBeforeApplying();
    void startMainProgram();

    UpdateView &m_view;
    int m_mainProgramsEnded = 0;
};
