// The script runner: where a script splits into batches, that each batch runs on its own and a
// failing one is passed over, the Access spellings, unreadable files, and a database file that
// was replaced or restored while the updater had it open.

#include "DbFixture.h"

#include "platform/db/Connection.h"
#include "platform/db/DatabaseFile.h"
#include "platform/text/Gbk.h"
#include "updater/ScriptRunner.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdio>

namespace {

// Truncates, so a path that already exists starts empty. It succeeds only when the file opens and
// write reports every byte written, so a short write counts as a failure.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The rows of the log table the scripts write, in the order they were written.
QStringList logRows(db::Connection *connection)
{
    // group_concat over a subquery sorted by rowid joins the steps in the order they were
    // inserted, for example 'third,last'. With no rows it yields no value, which reads back as an
    // empty string.
    const QString rows = FirstValue(connection, QStringLiteral("SELECT group_concat(Step, ',') FROM (SELECT Step FROM UpLog ORDER BY rowid)"));
    // An empty string would split into one empty item, so it becomes an empty list instead. Step
    // names here hold no commas.
    return rows.isEmpty() ? QStringList{} : rows.split(u',');
}

} // namespace

// Exercises the runner from the smallest piece up: the separator test on one line, then the split
// of a line list into batches, then whole files run against a fixture database.
class TestScriptRunner : public QObject {
    Q_OBJECT

private slots:
    // A line separates only when, with blanks, tabs and a trailing carriage return trimmed, it is
    // exactly the two letters in any case. Anything after them, a space between them, a longer
    // word, a statement before them or full-width letters keep it an ordinary line.
    void separators_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("separates");

        QTest::newRow("GO") << "GO" << true;
        QTest::newRow("go") << "go" << true;
        QTest::newRow("Go") << "Go" << true;
        QTest::newRow("blanks and tabs around") << " \tGO \t" << true;
        QTest::newRow("a carriage return left on the line") << "GO\r" << true;
        QTest::newRow("GO;") << "GO;" << false;
        QTest::newRow("GO 2") << "GO 2" << false;
        QTest::newRow("G O") << "G O" << false;
        QTest::newRow("a word that starts with go") << "GOTO" << false;
        QTest::newRow("in a statement") << "SELECT 1 GO" << false;
        QTest::newRow("full-width letters") << "ＧＯ" << false;
        QTest::newRow("empty") << "" << false;
    }
    void separators()
    {
        QFETCH(bool, separates);
        QFETCH(QString, line);
        QCOMPARE(IsGoSeparator(line), separates);
    }

    // Expected batches keep each line exactly as written, outer blanks included, and end every
    // line with CRLF. Separator lines themselves are dropped. Each separator closes a batch even
    // when it holds nothing, so a leading or doubled separator yields an empty string. A tail
    // after the last separator becomes a batch only if some line in it is not blank: {"A", "GO",
    // "", "  ", "\t"} gives just {"A\r\n"}, while {"", "A", "", "GO"} keeps both blank lines
    // because a separator closes that batch.
    void batches_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("batches");

        QTest::newRow("two batches, lines as they stand")
            << QStringList{"  CREATE TABLE A (X INT)", "GO", "INSERT INTO A VALUES (1)  ", "go"}
            << QStringList{"  CREATE TABLE A (X INT)\r\n", "INSERT INTO A VALUES (1)  \r\n"};
        QTest::newRow("no separator: one batch") << QStringList{"UPDATE A", "SET X = 2"}
                                                 << QStringList{"UPDATE A\r\nSET X = 2\r\n"};
        QTest::newRow("text after the last separator runs")
            << QStringList{"A", "GO", "B"} << QStringList{"A\r\n", "B\r\n"};
        QTest::newRow("blank lines after the last separator do not")
            << QStringList{"A", "GO", "", "  ", "\t"} << QStringList{"A\r\n"};
        QTest::newRow("a separator at the start runs an empty batch")
            << QStringList{"GO", "A"} << QStringList{"", "A\r\n"};
        QTest::newRow("two separators in a row run an empty batch")
            << QStringList{"A", "GO", "GO", "B"} << QStringList{"A\r\n", "", "B\r\n"};
        QTest::newRow("GO; and GO 2 stay in the batch")
            << QStringList{"A", "GO;", "GO 2", "GO"} << QStringList{"A\r\nGO;\r\nGO 2\r\n"};
        QTest::newRow("blank lines inside a batch are kept")
            << QStringList{"", "A", "", "GO"} << QStringList{"\r\nA\r\n\r\n"};
        QTest::newRow("empty script") << QStringList{} << QStringList{};
        QTest::newRow("only blanks") << QStringList{" ", ""} << QStringList{};
    }
    void batches()
    {
        QFETCH(QStringList, batches);
        QFETCH(QStringList, lines);
        QCOMPARE(ScriptBatches(lines), batches);
    }

    // The batches are: the table creation; an insert into a missing table; an empty batch between
    // two separators; a two-line insert with a bracketed column and a hash-delimited date, closed
    // by a lower-case separator; a line of two statements; and a last insert with no separator
    // after it.
    void runsEveryBatchAndPassesOverFailures()
    {
        DbFixture fix;
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("update.sql"));
        QVERIFY(writeFile(script, QByteArrayLiteral("CREATE TABLE UpLog (Step TEXT, OcrDate TEXT)\r\n"
                                                    "GO\r\n"
                                                    "INSERT INTO NoSuchTable VALUES ('x')\r\n"
                                                    "GO\r\n"
                                                    "GO\r\n"
                                                    "INSERT INTO UpLog ([Step], OcrDate)\r\n"
                                                    "VALUES ('third', #2026-12-01#)\r\n"
                                                    "go\r\n"
                                                    "INSERT INTO UpLog (Step) VALUES ('one'); INSERT INTO UpLog (Step) VALUES ('two')\r\n"
                                                    "GO\r\n"
                                                    "INSERT INTO UpLog (Step) VALUES ('last')\r\n")));
        QStringList lines;
        // The optional list receives the file's lines, one per CRLF-terminated line.
        ExeASQLFile(*fix.connection(), script, &lines);
        // Eleven entries is every line of the script, separators included, so the list holds the
        // raw file rather than the six batches.
        QCOMPARE(lines.size(), 11);
        // The failing second batch, the empty one and the batch of two statements (one command
        // holds one statement) are passed over; the rest run, the Access date among them.
        QCOMPARE(logRows(fix.connection()), (QStringList{QStringLiteral("third"), QStringLiteral("last")}));
        // The date written between hash marks is stored as plain date text without the marks.
        QCOMPARE(fix.value(QStringLiteral("SELECT OcrDate FROM UpLog WHERE Step = 'third'")), QStringLiteral("2026-12-01"));
    }

    // The script is converted to GBK bytes before it is written, so reading the Chinese name back
    // intact shows the runner decodes the file as GBK. The first batch, limited by WHERE 1 = 0,
    // changes no row; only the insert in the second batch sets the value checked.
    void readsGbkScripts()
    {
        DbFixture fix;
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("gbk.sql"));
        QVERIFY(writeFile(script, ToGbk(QStringLiteral("UPDATE TFunc SET FuncName = '总经理' WHERE 1 = 0\r\nGO\r\n"
                                                       "INSERT INTO TFunc (FuncCode, FuncName) VALUES ('ZJL', '总经理')\r\n"))));
        ExeASQLFile(*fix.connection(), script);
        QCOMPARE(fix.value(QStringLiteral("SELECT FuncName FROM TFunc WHERE FuncCode = 'ZJL'")), QStringLiteral("总经理"));
    }

    void anUnreadableFileDoesNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.sql";
        // An empty name makes filePath point at the temporary folder itself, so the runner is
        // handed a directory instead of a file.
        QTest::newRow("a folder") << "";
    }
    void anUnreadableFileDoesNothing()
    {
        QFETCH(QString, name);
        DbFixture fix;
        QTemporaryDir dir;
        // The list starts with one sentinel entry. Finding it alone afterwards shows that an
        // unreadable file neither fills nor clears the list, and the next check shows the
        // connection stays open.
        QStringList lines{QStringLiteral("before")};
        ExeASQLFile(*fix.connection(), dir.filePath(name), &lines);
        QCOMPARE(lines, QStringList{QStringLiteral("before")});
        QVERIFY(fix.connection()->connected());
    }

    // The main program may restore a backup while the updater runs, or a package may bring a
    // new database file: the scripts must land in the file that is the database now.
    void writesIntoTheFileThatIsTheDatabaseNow_data()
    {
        QTest::addColumn<bool>("renamedOver");
        QTest::newRow("pages written into the open file (a restore)") << false;
        QTest::newRow("a new file renamed over it") << true;
    }
    // Both cases put a different database, whose ClientVer is 'replaced', at the fixture's path
    // while the fixture's connection stays open from before. A fresh reader must then see
    // 'replaced+script', which holds only if the script ran against the current file and built on
    // its replaced value.
    void writesIntoTheFileThatIsTheDatabaseNow()
    {
        QFETCH(bool, renamedOver);
        DbFixture fix;
        TempProgramFolder other;
        QVERIFY(other.isValid());
        {
            // The scope ends the setup connection before the file is copied or its pages are read.
            db::Connection setup;
            setup.setConnectionString(other.databasePath());
            setup.open();
            QVERIFY(ExecStatement(&setup, QStringLiteral("UPDATE TPara SET ClientVer = 'replaced'")));
        }
        const QString database = fix.folder.databasePath();
        if (renamedOver) {
            QVERIFY(QFile::copy(other.databasePath(), database + QStringLiteral(".new")));
            // POSIX rename is used because QFile::rename does not overwrite an existing file. It
            // swaps the directory entry while the fixture still holds the old file open.
            QVERIFY(::rename(QFile::encodeName(database + QStringLiteral(".new")).constData(),
                             QFile::encodeName(database).constData()) == 0);
        } else {
            // The other database is opened read-only, and its pages are written into the existing
            // file in place, so the path keeps the same file.
            ReadLockedDatabase source(other.databasePath(), SQLITE_OPEN_READONLY);
            QVERIFY(writePagesInto(source.handle(), database));
        }

        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("version.sql"));
        QVERIFY(writeFile(script, QByteArrayLiteral("UPDATE TPara SET ClientVer = ClientVer || '+script'\r\n")));
        ExeASQLFile(*fix.connection(), script);

        // A new connection opened after the run reads whatever is at the path now, independent of
        // the fixture's connection.
        db::Connection reader;
        reader.setConnectionString(database);
        reader.open();
        QCOMPARE(FirstValue(&reader, QStringLiteral("SELECT ClientVer FROM TPara")), QStringLiteral("replaced+script"));
    }
};

// The runner needs no widgets, so a core application is enough.
QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
