/*
 * Drives one update run. ConnectDatabase comes first and reads InstalledVer; Update then takes the
 * online path when the server's host resolves and the package folder path otherwise. Both paths
 * read the catalogue into ListBoxML and choose entries into ListUpdateFiles and NewVer.
 * applyPackage then backs up the database, runs the SQL scripts, replaces server files when asked
 * and then client files, writes NewVer into TPara and starts the main program. Failures of single
 * scripts and files are passed over, so the rest of the run goes on.
 */
#include "updater/UpdateSession.h"

#include "platform/FileError.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DatabaseCopy.h"
#include "platform/db/DbError.h"
#include "platform/os/RunProgram.h"
#include "platform/text/SqlText.h"
#include "updater/FileReplace.h"
#include "updater/HttpDownload.h"
#include "updater/PackageText.h"
#include "updater/ProcessControl.h"
#include "updater/ScriptRunner.h"
#include "updater/UpdateCatalogue.h"
#include "updater/UpdateView.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// An invented host: the maker's real server goes here.
const QString kBuiltInServer = QStringLiteral("https://quoravel-update.example.com");
// ServerURL never ends with "/", so this leading slash joins the two with exactly one.
const QString kServerFolder = QStringLiteral("/QuoravelUpdate/");

void say(const QString &text)
{
    Prompts::instance().message(text);
}

// Creates `folder` when it is missing; only its last level, as a package lays its folders out.
void makeLastFolderLevel(const QString &folder)
{
    // mkdir makes only one level and its result is not checked; a later write reports any failure.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder);
}

} // namespace

UpdateSession::UpdateSession(const QString &exePath, UpdateView &view)
    : ServerURL(DefaultServerURL()), ExePath(exePath), m_view(view)
{
    // The slash lets every path below be built by plain concatenation, such as ExePath +
    // "DB/Data.MDB".
    if (!ExePath.endsWith(u'/'))
        ExePath += u'/';
}

QString UpdateSession::DefaultServerURL()
{
    QString url = qEnvironmentVariable("UPVANE_SERVER_URL");
    if (url.isEmpty())
        url = kBuiltInServer;
    while (url.endsWith(u'/'))
        url.chop(1);
    return url;
}

bool UpdateSession::ConnectDatabase()
{
    // Closed before the connection string is set, so ConnectDatabase can be called again on an
    // open connection.
    ADOConnection1.close();
    ADOConnection1.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + databasePath()
                                       + QStringLiteral(";Persist Security Info=False"));
    try {
        ADOConnection1.open();
    } catch (const db::DbError &) {
        m_view.setConnectStatus(QStringLiteral("连接数据库失败."));
        say(QStringLiteral("连接数据库失败，请首先确认软件是否正确安装！"));
        return false;
    }
    m_view.setConnectStatus(QStringLiteral("数据库连接成功！"));
    try {
        db::DataSet dsTmp(&ADOConnection1);
        dsTmp.setCommandText(QStringLiteral("Select ClientVer from TPara"));
        dsTmp.open();
        // An empty TPara leaves InstalledVer empty, which is below any non-empty catalogue
        // version, so every entry is chosen.
        InstalledVer = dsTmp.isEmpty() ? QString() : dsTmp.field(0).asString();
    } catch (const db::DbError &) {
        say(QStringLiteral("读取数据库参数表发生错误！"));
        return false;
    }
    return true;
}

void UpdateSession::Update()
{
    m_view.setStatus(QStringLiteral("正在连接到Internet......"));
    // The host is resolved only as a reachability test: an empty address sends the run to the
    // package folder path.
    if (GetHostIP(QUrl(ServerURL).host()).isEmpty())
        updateOffline();
    else
        updateOnline();
}

bool UpdateSession::DownLoadFile(const QString &url, const QString &file)
{
    m_view.downloadStarting();
    DownloadProgress progress;
    progress.begin = [this](qint64 total) { m_view.downloadBegins(total); };
    progress.work = [this](qint64 done) { m_view.downloadWork(done); };
    const std::optional<QByteArray> bytes = FetchUrl(url, progress);
    if (!bytes)
        return false;
    // The folder is made only after a successful fetch, so a failed fetch creates none.
    makeLastFolderLevel(QFileInfo(file).absolutePath());
    try {
        WriteFileReplacing(file, *bytes);
    } catch (const FileError &) {
        say(QStringLiteral("创建本地文件失败，请以管理员身份登陆操作系统！"));
        return false;
    }
    return true;
}

void UpdateSession::ExeASQLFile(const QString &path)
{
    // Cleared first, because a script that cannot be read leaves MemoCmd untouched and would
    // otherwise keep the previous script's lines.
    MemoCmd.clear();
    ::ExeASQLFile(ADOConnection1, path, &MemoCmd);
}

void UpdateSession::updateOnline()
{
    PackagePath = ExePath + QStringLiteral("NetUpdate/");
    m_view.setStatus(QStringLiteral("正在连机获取更新目录！"));
    // A successful download of NowUpLoad.txt means the server is publishing a release, so the run
    // stops and waits.
    if (DownLoadFile(ServerURL + kServerFolder + QStringLiteral("NowUpLoad.txt"), PackagePath + QStringLiteral("NowUpLoad.txt"))) {
        say(QStringLiteral("服务器正在发布更新文件，请稍后再更新数据！"));
        return;
    }
    if (!DownLoadFile(ServerURL + kServerFolder + QStringLiteral("UpdateCnt.txt"), PackagePath + QStringLiteral("UpdateCnt.txt"))) {
        say(QStringLiteral("下载更新目录文件失败！确认您的电脑已经连接到Internet"));
        return;
    }
    if (!ReadPackageLines(PackagePath + QStringLiteral("UpdateCnt.txt"), ListBoxML)) {
        say(QStringLiteral("读取更新目录文件失败！"));
        return;
    }
    m_view.setStatus(QStringLiteral("获取更新目录成功！正在校验更新信息……"));
    if (!chooseEntries()) {
        say(QStringLiteral("没有需要更新的内容，您的版本已经是最新！"));
        return;
    }

    // The count lets stopBeforeApplying start the main program again only when this run ended it.
    m_mainProgramsEnded = KillProcess(kMainProgram);
    m_view.setCaption(QStringLiteral("费用分摊软件自动升级  ") + InstalledVer + QStringLiteral(" To ") + NewVer);
    m_view.setStatus(QStringLiteral("开始下载文件……"));
    for (const QString &entry : std::as_const(ListUpdateFiles)) {
        const EntryParts parts = SplitEntry(entry);
        m_view.setStatus(QStringLiteral("开始下载") + parts.remoteName + QStringLiteral("……"));
        // Online, only CLIENT and SQL entries are downloaded, and applyPackage(false) skips the
        // server step as well.
        const QString kind = parts.kind.toUpper();
        if (kind != QLatin1String("CLIENT") && kind != QLatin1String("SQL"))
            continue;
        if (!IsSafeLocalName(parts.localName))
            continue; // refused: it would be written outside the package folder
        // "[CLIENT]bin\a.dll\tbin\a.dll" fetches ServerURL + kServerFolder + "CLIENT/bin/a.dll"
        // into PackagePath + "CLIENT/bin/a.dll".
        const QString url = ServerURL + kServerFolder + kind + u'/' + SlashPath(parts.remoteName);
        if (!DownLoadFile(url, PackagePath + kind + u'/' + SlashPath(parts.localName))) {
            say(QStringLiteral("下载文件") + parts.remoteName + QStringLiteral("失败！"));
            // A failed download ends the run before the database or any file is touched.
            stopBeforeApplying();
            return;
        }
    }
    applyPackage(false);
}

void UpdateSession::updateOffline()
{
    say(QStringLiteral("域名解析失败！确认您的电脑已经连接到Internet"));
    if (!Prompts::instance().question(QStringLiteral("不能联网的情况下，可以通过其他渠道获得更新包文件！可以直接选择更新包\n"
                                                     "是否选择更新包？")))
        return;
    FileDialogRequest OpenDialog1;
    OpenDialog1.title = QStringLiteral("选择更新目录文件");
    OpenDialog1.filter = QStringLiteral("UpdateCnt.txt (UpdateCnt.txt)");
    OpenDialog1.fileName = QStringLiteral("UpdateCnt.txt");
    const QString chosen = Prompts::instance().openFile(OpenDialog1);
    if (chosen.isEmpty())
        return;
    // The package folder is the one holding the chosen catalogue; its SQL/, CLIENT/ and SERVER/
    // folders lie beside it.
    PackagePath = QFileInfo(chosen).absolutePath() + u'/';
    if (!ReadPackageLines(PackagePath + QStringLiteral("UpdateCnt.txt"), ListBoxML)) {
        say(QStringLiteral("读取更新目录文件失败！"));
        return;
    }
    m_view.setStatus(QStringLiteral("获取更新目录成功！正在校验更新信息……"));
    ListUpdateFiles.clear();
    if (!chooseEntries()) {
        say(QStringLiteral("没有需要更新的内容，您的版本已经是最新！"));
        return;
    }
    // Server files come only in a package folder, so this is where they are put in place.
    bool serverFiles = false;
    for (const QString &entry : std::as_const(ListUpdateFiles))
        serverFiles = serverFiles || entry.startsWith(QLatin1String("[SERVER]"));
    applyPackage(serverFiles);
}

bool UpdateSession::chooseEntries()
{
    const EntryChoice choice = ChooseEntries(ListBoxML, InstalledVer);
    ListUpdateFiles = choice.entries;
    NewVer = choice.newVer;
    // An empty list means nothing is newer than InstalledVer; NewVer is still set and is never
    // below InstalledVer.
    return !ListUpdateFiles.isEmpty();
}

void UpdateSession::applyPackage(bool serverStep)
{
    m_view.setStatus(QStringLiteral("文件下载完成，正在更新数据库结构……"));
    // The backup comes before any script or file, so a failed backup leaves everything as it was.
    if (!backupDatabase()) {
        say(QStringLiteral("备份数据库失败，没有进行升级！"));
        stopBeforeApplying();
        return;
    }
    // Order: scripts first, then server files, then client files, then the version.
    runScripts();
    if (serverStep)
        updateServerFiles();
    // Closing and reopening drops the handle before the client step, since the server step may
    // have rewritten the database file.
    ADOConnection1.close();
    try {
        ADOConnection1.open();
    } catch (const db::DbError &) {
        // The version statement below opens it again or fails quietly.
    }
    updateClientFiles();
    try {
        // ExecuteOnCurrentFile reopens the connection when a client file moved the database, so
        // the version lands in the file now at databasePath.
        ExecuteOnCurrentFile(ADOConnection1, QStringLiteral("Update TPara Set ClientVer=") + QuotedStr(NewVer));
    } catch (const db::DbError &) {
        // The files are in place whether or not the version could be written.
    }
    say(QStringLiteral("升级已完成！"));
    // The main program is started whether or not this run ended it.
    startMainProgram();
}

bool UpdateSession::backupDatabase()
{
    // The version names the file; a version holding a path separator must not make a folder.
    QString version = InstalledVer;
    // InstalledVer "1.2/3" gives a backup file ending "-1.2_3-<yyyyMMddHHmmss>.CBK" in Bak.
    version.replace(u'/', u'_').replace(u'\\', u'_');
    const QString folder = ExePath + QStringLiteral("Bak");
    makeLastFolderLevel(folder);
    const QString target = folder + QStringLiteral("/升级前-") + version + u'-'
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".CBK");
    bool done = true;
    try {
        // A FileError here only makes the result false; the connection is opened afterwards either
        // way.
        BackupDatabase(databasePath(), target);
    } catch (const FileError &) {
        done = false;
    }
    try {
        ADOConnection1.open();
    } catch (const db::DbError &) {
        // Every statement of the run opens it again before it writes.
    }
    return done;
}

void UpdateSession::runScripts()
{
    // ChooseEntries collected entries from the last catalogue line backwards, so walking from the
    // end runs them in catalogue order.
    for (qsizetype i = ListUpdateFiles.size() - 1; i >= 0; --i) {
        bool isScript = false;
        const QString local = LocalNameAfter(ListUpdateFiles.at(i), QStringLiteral("[SQL]"), &isScript);
        // Absolute names and names with a ".." part are skipped without a message.
        if (!isScript || !IsSafeLocalName(local))
            continue;
        m_view.setStatus(QStringLiteral("正在更新脚本：") + local);
        ExeASQLFile(PackagePath + QStringLiteral("SQL/") + SlashPath(local));
        m_view.setStatus(QStringLiteral("更新脚本：") + local + QStringLiteral("完成"));
    }
}

void UpdateSession::updateServerFiles()
{
    m_view.setStatus(QStringLiteral("开始更新服务端文件！……"));
    m_view.setStatus(QStringLiteral("正在停止服务！……"));
    StopService();
    // The service's stop is not checked, so the wait gives it waits.service ms before any file is
    // touched.
    Delay(waits.service);
    for (qsizetype i = ListUpdateFiles.size() - 1; i >= 0; --i) {
        bool isServerFile = false;
        const QString local = LocalNameAfter(ListUpdateFiles.at(i), QStringLiteral("[SERVER]"), &isServerFile);
        if (!isServerFile || !IsSafeLocalName(local))
            continue;
        m_view.setStatus(QStringLiteral("正在更新文件：") + local);
        // Processes whose executable name contains the local name are ended before the file is
        // replaced.
        KillProcess(local);
        Delay(waits.serverFile);
        const QString target = ExePath + SlashPath(local);
        // Only the last folder level is made; a file two levels below a missing folder fails to
        // copy and is passed over.
        makeLastFolderLevel(QFileInfo(target).absolutePath());
        copyPackageFile(PackagePath + QStringLiteral("SERVER/") + SlashPath(local), target);
        m_view.setStatus(QStringLiteral("更新文件：") + local + QStringLiteral("完成"));
    }
    m_view.setStatus(QStringLiteral("正在重新启动服务！……"));
    StartService();
    Delay(waits.service);
}

void UpdateSession::updateClientFiles()
{
    // The walk runs from the end as in runScripts, so client files are copied in catalogue order
    // into the program folder.
    for (qsizetype i = ListUpdateFiles.size() - 1; i >= 0; --i) {
        bool isClientFile = false;
        const QString local = LocalNameAfter(ListUpdateFiles.at(i), QStringLiteral("[CLIENT]"), &isClientFile);
        if (!isClientFile || !IsSafeLocalName(local))
            continue;
        m_view.setStatus(QStringLiteral("正在更新客户端更新文件：") + local);
        copyPackageFile(PackagePath + QStringLiteral("CLIENT/") + SlashPath(local), ExePath + SlashPath(local));
    }
}

void UpdateSession::copyPackageFile(const QString &source, const QString &target)
{
    try {
        // The database is recognised by identity rather than spelling, and its pages are written
        // into the open file instead of swapping the file.
        if (IsDatabaseFile(target, databasePath()))
            ReplaceDatabaseFile(source, databasePath());
        else
            ReplaceFile(source, target);
    } catch (const FileError &) {
        // A file that cannot be put in place (in use, no folder) is passed over; the rest goes on.
    }
}

void UpdateSession::stopBeforeApplying()
{
    // Nothing was applied: the user gets back the program that was running.
    if (m_mainProgramsEnded > 0)
        startMainProgram();
}

void UpdateSession::startMainProgram()
{
    RunProgram(ExePath + kMainProgram);
}
