// The report command: the tables of the statistics window written without a window, as CSV,
// workbook or PDF, with exit codes a script can rely on.
#include "DbFixture.h"
#include "FileSizeLimit.h"
#include "SheetReadBack.h"
#include "TempProgramFolder.h"

#include "allocation/CustCountEngine.h"
#include "allocation/ReportCommand.h"
#include "platform/db/Connection.h"
#include "platform/grid/StringTable.h"
#include "platform/text/SqlText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

// The command's exit code and everything it wrote to standard output and standard error; code
// starts at -1 so a run that never stored a result matches neither 0, 1 nor 2.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Runs the command in process, with streams writing into the two strings. The flushes are needed
// because QTextStream buffers, so the strings could still be short when returned. An empty program
// folder is for the calls that name the database with --db or that fail before reading one.
Run report(const QStringList &arguments, const QString &programFolder = QString())
{
    Run run;
    QTextStream out(&run.out), err(&run.err);
    run.code = RunReportCommand(arguments, programFolder, out, err);
    out.flush();
    err.flush();
    return run;
}

// A file that cannot be opened reads as an empty array, so a missing file compares as empty.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// RFC 4180 back into rows of fields; `lineEnds` receives what ended each line.
QList<QStringList> parseCsv(const QByteArray &bytes, QStringList &lineEnds)
{
    // Inside quotes, a doubled quote stands for one quote and a lone quote ends the quoting;
    // commas and line ends inside quotes stay part of the field.
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            const bool crlf = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
            lineEnds << (crlf ? QStringLiteral("\r\n") : QString(c));
            if (crlf)
                ++i;
            row << field;
            field.clear();
            rows << row;
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// One department 行政部 with two clerks (position 01) and one category 办公费, whose formula is
// `formula`.
bool fillOneDepartment(const DbFixture &fix, const QString &formula)
{
    // The inserts are joined with && so the chain stops at the first failed one and returns false.
    // The formula goes through QuotedStr so any quote in it is doubled inside the literal.
    return fix.exec("Insert into TEmpClass (TypeCode,TypeName,ParTypeCode,nLeveal) Values('0001','行政部','',0)")
        && fix.exec("Insert into TCustClass (TypeCode,TypeName,ParTypeCode,nLeveal) Values('0001','办公费','',0)")
        && fix.exec("Insert into TFunc (FuncCode,FuncName) Values('01','文员')")
        && fix.exec("Insert into TEmployee (Code,UserName,ZZStu,TypeCode,FuncCode) "
                    "Values('00010001','张三',1,'0001','01'),('00010002','李四',1,'0001','01')")
        && fix.exec(QStringLiteral("Insert into TFormula (FuncCode,CustTypeCode,Formula) Values('01','0001',%1)")
                        .arg(QuotedStr(formula)));
}

// The allocation table of January 2026 of the fixture's database, into `out`.
Run reportAllocation(const DbFixture &fix, const QString &out)
{
    // No program folder is passed, so only the --db path decides the database.
    return report({QStringLiteral("--report"), QStringLiteral("allocation"), QStringLiteral("--from"),
                   QStringLiteral("2026-01-01"), QStringLiteral("--to"), QStringLiteral("2026-01-31"),
                   QStringLiteral("--db"), fix.folder.databasePath(), QStringLiteral("--out"), out});
}

// The table as the window's statements compute it, cell by cell.
StringTable literalTable(const QString &database, bool allocation, bool includeSub, const CountPeriod &period)
{
    // Fills a table directly through the engine's literal fill functions, giving the expected
    // cells. An empty table comes back when the layout cannot be read or the fill is incomplete,
    // and the caller's size checks then fail. includeSub matters only for the basic table.
    db::Connection connection;
    connection.setConnectionString(database);
    connection.open();
    StringTable table;
    const CountLayoutResult layout = ReadCountLayout(connection, table);
    if (layout.outcome != CountLayoutOutcome::Ok)
        return {};
    const CountFillResult fill = allocation
                                     ? FillAllocationTableLiteral(connection, layout.layout, period, table)
                                     : FillBasicTableLiteral(connection, layout.layout, period, includeSub, table);
    return fill.complete ? table : StringTable();
}

} // namespace

class TestReportCommand : public QObject {
    Q_OBJECT

private slots:
    void csvOfTheDemonstrationCompany_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("includeSub");
        QTest::newRow("basic") << "basic" << false;
        QTest::newRow("basic, departments include lower levels") << "basic" << true;
        QTest::newRow("allocation") << "allocation" << false;
    }
    // The whole grid, codes included, cell for cell what the window's statements give.
    void csvOfTheDemonstrationCompany()
    {
        QFETCH(QString, kind);
        QFETCH(bool, includeSub);
        TempProgramFolder folder(TempProgramFolder::WithDemoData);
        QVERIFY2(folder.isValid(), qPrintable(folder.error()));
        // The last day of the previous month: today minus its own day number, e.g. 2026-03-15
        // minus 15 days is 2026-02-28.
        const QDate last = QDate::currentDate().addDays(-QDate::currentDate().day());
        // From 2026-02-28 this steps back to 2026-02-01 and then one more month to 2026-01-01, so
        // the period is two whole months ending with the previous one.
        const CountPeriod period{last.addDays(1 - last.day()).addMonths(-1), last};
        const QString out = folder.filePath(QStringLiteral("table.csv"));
        QStringList arguments{QStringLiteral("--report"), kind, QStringLiteral("--from"), period.first.toString(Qt::ISODate),
                              QStringLiteral("--to"),     period.last.toString(Qt::ISODate), QStringLiteral("--out"), out};
        if (includeSub)
            arguments << QStringLiteral("--include-sub");
        const Run run = report(arguments, folder.path()); // the program folder's database
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));

        const QByteArray bytes = readAll(out);
        // The file starts with the UTF-8 byte order mark, which is cut off before parsing.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList ends;
        const QList<QStringList> rows = parseCsv(bytes.mid(3), ends);
        // Every line, including the last, must end with CRLF.
        QCOMPARE(ends, QStringList(rows.size(), QStringLiteral("\r\n")));

        const StringTable expected = literalTable(folder.databasePath(), kind == QLatin1String("allocation"), includeSub, period);
        QVERIFY(expected.rowCount() > 3 && expected.columnCount() > 3);
        QCOMPARE(rows.size(), expected.rowCount());
        // An amount is an optional minus sign, digits, a point and exactly two digits.
        static const QRegularExpression kAmount(QStringLiteral("^-?\\d+\\.\\d\\d$"));
        int amounts = 0;
        for (int row = 0; row < expected.rowCount(); ++row) {
            QCOMPARE(rows.at(row).size(), expected.columnCount());
            for (int column = 0; column < expected.columnCount(); ++column) {
                // StringTable::cell takes the column first and then the row.
                QCOMPARE(rows.at(row).at(column), expected.cell(column, row));
                const QString &cell = expected.cell(column, row);
                // Non-zero amounts are counted so that the comparison cannot pass on a table that
                // holds only zeros.
                if (cell != QLatin1String("0.00") && kAmount.match(cell).hasMatch())
                    ++amounts;
            }
        }
        QVERIFY2(amounts > 0, "the demonstration company has expenses and formulas in the previous month");
    }

    // A comma or a quote in a name: the field is quoted and its quotes doubled.
    void namesWithCommasAndQuotesAreQuoted()
    {
        DbFixture fix;
        QVERIFY(fix.exec("Insert into TEmpClass (TypeCode,TypeName,ParTypeCode,nLeveal) Values('0001','行政部','',0)"));
        // The category name holds a comma and two double quotes, the two characters CSV has to
        // protect.
        QVERIFY(fix.exec("Insert into TCustClass (TypeCode,TypeName,ParTypeCode,nLeveal) "
                         "Values('0001','办公费,含\"税\"','',0)"));
        QVERIFY(fix.exec("Insert into TEmployee (Code,UserName,ZZStu,TypeCode) Values('00010001','张三',1,'0001')"));
        QVERIFY(fix.exec("Insert into TBillDetail (OcrDate,DepartCode,EmpID,CustCode,Total) "
                         "Values('2026-03-31 23:59:59','0001','00010001','0001',12.5)"));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("t.csv"));
        const Run run = report({QStringLiteral("--report"), QStringLiteral("basic"), QStringLiteral("--from"),
                                QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-31"),
                                QStringLiteral("--db"), fix.folder.databasePath(), QStringLiteral("--out"), out});
        QCOMPARE(run.code, 0);
        const QByteArray bytes = readAll(out);
        // The expected field is the name preceded by "--", wrapped in quotes, with each inner
        // quote doubled.
        QVERIFY2(bytes.contains("\"--办公费,含\"\"税\"\"\""), bytes.constData());
        QVERIFY2(bytes.contains(",12.50\r\n"), bytes.constData()); // the last day counts to its last second
    }

    void badArgumentsExitWithTwoAndTheUsage_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // This path must never be created; the check at the end of the test relies on it.
        const QString out = QStringLiteral("/tmp/never-written.csv");
        QTest::newRow("no kind") << QStringList{"--report", "--from", "2026-01-01", "--to", "2026-01-31", "--out", out};
        QTest::newRow("unknown kind") << QStringList{"--report", "monthly", "--from", "2026-01-01", "--to", "2026-01-31", "--out", out};
        QTest::newRow("date not yyyy-MM-dd") << QStringList{"--report", "basic", "--from", "1/1/2026", "--to", "2026-01-31", "--out", out};
        // February 30 does not exist, even though the text has the right form.
        QTest::newRow("no such day") << QStringList{"--report", "basic", "--from", "2026-02-30", "--to", "2026-03-31", "--out", out};
        QTest::newRow("start after end") << QStringList{"--report", "basic", "--from", "2026-02-01", "--to", "2026-01-31", "--out", out};
        QTest::newRow("no output") << QStringList{"--report", "basic", "--from", "2026-01-01", "--to", "2026-01-31"};
        QTest::newRow("unknown extension") << QStringList{"--report", "basic", "--from", "2026-01-01", "--to", "2026-01-31", "--out", "/tmp/t.txt"};
        // --sheet is not one of the command's options.
        QTest::newRow("unknown option") << QStringList{"--report", "basic", "--from", "2026-01-01", "--to", "2026-01-31", "--sheet", "--out", out};
        // --to is the last argument, so it has no value.
        QTest::newRow("value missing at the end") << QStringList{"--report", "basic", "--from", "2026-01-01", "--out", out, "--to"};
    }
    void badArgumentsExitWithTwoAndTheUsage()
    {
        QFETCH(QStringList, arguments);
        TempProgramFolder folder;
        const Run run = report(arguments, folder.path());
        // Argument errors exit with 2 and print the usage on standard error.
        QCOMPARE(run.code, 2);
        QVERIFY(run.err.contains(QLatin1String("Usage: pQuoravel --report")));
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/never-written.csv")));
    }

    void unreadableDatabasesExitWithOne_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::newRow("missing database") << QByteArray();
        // Repeated 300 times, so the file is a sizeable block of bytes that is not a database.
        QTest::newRow("not a database") << QByteArray("这不是数据库").repeated(300);
        // A marker value: the test creates a real SQLite file for this row instead of writing
        // these bytes.
        QTest::newRow("a database of something else") << QByteArray("sqlite:empty");
    }
    void unreadableDatabasesExitWithOne()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString database = dir.filePath(QStringLiteral("other.db"));
        if (content == "sqlite:empty") {
            // An SQLite file without our tables.
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(database);
            QVERIFY(raw.open());
            QVERIFY(raw.exec(QStringLiteral("create table x(a)")).lastError().type() == QSqlError::NoError);
            raw.close();
            // The handle is released before removeDatabase, since Qt warns about removing a
            // connection that is still in use.
            raw = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        } else if (!content.isNull()) {
            QFile file(database);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QString out = dir.filePath(QStringLiteral("t.csv"));
        const Run run = report({QStringLiteral("--report"), QStringLiteral("basic"), QStringLiteral("--from"),
                                QStringLiteral("2026-01-01"), QStringLiteral("--to"), QStringLiteral("2026-01-31"),
                                QStringLiteral("--db"), database, QStringLiteral("--out"), out});
        // A database that cannot be read exits with 1 before any output file is created.
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("读取数据出现错误。")), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }

    // A formula that cannot be computed is named on standard error once, the table is still
    // written with "0.00" in its cells, and the exit code stays 0.
    void formulaFailuresGoToStandardError()
    {
        DbFixture fix;
        // "100/(" cannot be evaluated.
        QVERIFY(fillOneDepartment(fix, QStringLiteral("100/(")));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("t.csv"));
        const Run run = reportAllocation(fix, out);
        QCOMPARE(run.code, 0);
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1); // two employees, one formula
        QVERIFY2(lines.first().contains(QStringLiteral("文员")) && lines.first().contains(QStringLiteral("办公费")),
                 qPrintable(lines.first()));
        // The row of the department ends with the two employees' cells, both written as 0.00.
        QVERIFY(readAll(out).contains(",0.00,0.00\r\n"));
    }

    // A money token that cannot be read is no 0: the allocation stops, and nothing is written.
    void unreadableTokensExitWithOne()
    {
        DbFixture fix;
        // The formula's COUNT token needs TBillDetail; renaming that table makes its query fail,
        // so the token cannot be read.
        QVERIFY(fillOneDepartment(fix, QStringLiteral("{COUNT 0001:行政部 0001:办公费}*0.5+100")));
        QVERIFY(fix.exec("Alter table TBillDetail rename to TOldBills"));
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("t.csv"));
        const Run run = reportAllocation(fix, out);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("统计中断：读取数据出现错误。")), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }

    // A disk that fills up while the file is written: exit code 1, and no file cut short is
    // left where a complete one was (an earlier file stays as it was).
    void shortWritesExitWithOne_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("earlierFile");
        for (const char *suffix : {"csv", "xlsx", "pdf"}) {
            QTest::addRow("%s, new file", suffix) << QString::fromLatin1(suffix) << false;
            QTest::addRow("%s, over an earlier file", suffix) << QString::fromLatin1(suffix) << true;
        }
    }
    void shortWritesExitWithOne()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, earlierFile);
        TempProgramFolder folder(TempProgramFolder::WithDemoData);
        const QString out = folder.filePath(QStringLiteral("t.") + suffix);
        if (earlierFile) {
            QFile file(out);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        Run run;
        {
            // Limits the size of files written to 600 bytes while the block runs; the block closes
            // before the checks so they read files without the limit. The test is skipped where no
            // limit can be set.
            FileSizeLimit limit(600);
            if (!limit.active())
                QSKIP("file size limits are not available here");
            // The wide period over the demonstration data is expected to make the file larger than
            // the limit.
            run = report({QStringLiteral("--report"), QStringLiteral("basic"), QStringLiteral("--from"),
                          QStringLiteral("2000-01-01"), QStringLiteral("--to"), QStringLiteral("2099-12-31"),
                          QStringLiteral("--out"), out},
                         folder.path());
        }
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("导出文件失败")), qPrintable(run.err));
        if (earlierFile)
            QCOMPARE(readAll(out), QByteArray("earlier"));
        else
            QVERIFY(!QFile::exists(out));
        // Nothing half-written is left beside it either.
        const QStringList left = QDir(folder.path()).entryList({QStringLiteral("t*")}, QDir::Files);
        QCOMPARE(left, earlierFile ? QStringList{QStringLiteral("t.") + suffix} : QStringList{});
    }

    void periodsTheStatementsCannotExpressAreRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The statements bound the period by the day after its end, and 9999-12-31 has no
        // following day in a four-digit year.
        QTest::newRow("last day of the calendar") << "2026-01-01" << "9999-12-31";
        QTest::newRow("first day after the last") << "2026-02-01" << "2026-01-31";
        QTest::newRow("before year 1000") << "0999-12-31" << "2026-01-31";
    }
    void periodsTheStatementsCannotExpressAreRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        // No program folder is given, and the relative x.csv must not appear in the current
        // directory.
        const Run run = report({QStringLiteral("--report"), QStringLiteral("basic"), QStringLiteral("--from"), from,
                                QStringLiteral("--to"), to, QStringLiteral("--out"), QStringLiteral("x.csv")});
        QCOMPARE(run.code, 2);
        QVERIFY(!QFile::exists(QStringLiteral("x.csv")));
    }

    void workbookAndPdf()
    {
        TempProgramFolder folder(TempProgramFolder::WithDemoData);
        const QString xlsx = folder.filePath(QStringLiteral("t.xlsx"));
        const QString pdf = folder.filePath(QStringLiteral("t.pdf"));
        const QStringList period{QStringLiteral("--from"), QStringLiteral("2000-01-01"), QStringLiteral("--to"),
                                 QStringLiteral("2099-12-31")};
        // The allocation table goes to a workbook and the basic table to a PDF, both over the same
        // wide period.
        QCOMPARE(report(QStringList{"--report", "allocation", "--out", xlsx} + period, folder.path()).code, 0);
        QCOMPARE(report(QStringList{"--report", "basic", "--out", pdf} + period, folder.path()).code, 0);
        // The workbook is read back only where an unzip tool is present.
        if (SheetReadBack::unzipAvailable()) {
            const SheetReadBack sheet(xlsx);
            QCOMPARE(sheet.text(QStringLiteral("A1")), QStringLiteral("费用分摊明细（2000-01-01 至 2099-12-31）"));
        }
        // A PDF file begins with the bytes "%PDF".
        QVERIFY(readAll(pdf).startsWith("%PDF"));
        // The text layer is checked only where pdftotext is installed.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            // Qt's PDF writer maps some ideographs to their look-alike radicals in the text layer
            // (用 as ⽤); compatibility normalisation maps them back.
            const QString shown = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
            // The title with its period; the full-width brackets come back as ASCII ones.
            QVERIFY2(shown.contains(QStringLiteral("基本费用统计(2000-01-01 至 2099-12-31,")), qPrintable(shown.left(300)));
        }
    }

    // The program itself, started without a display: it picks the offscreen platform and runs.
    void theProgramRunsWithoutADisplay()
    {
        // QUORAVEL_APP_DIR gives the folder where the built program is expected; the test is
        // skipped when it is missing.
        const QString program = QStringLiteral(QUORAVEL_APP_DIR "/pQuoravel");
        if (!QFile::exists(program))
            QSKIP("pQuoravel is not built");
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removing these variables leaves the program with no display to connect to.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
            environment.remove(QString::fromLatin1(name));
        process.setProcessEnvironment(environment);
        // --help exits with 0 and prints the usage on standard output.
        process.start(program, {QStringLiteral("--help")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("Usage: pQuoravel --report"));
        // --report basic with no dates and no output is an argument error, so it exits with 2.
        process.start(program, {QStringLiteral("--report"), QStringLiteral("basic")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 2);
        // Standard error holds the command's own lines only, not Qt's notes on the environment.
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.startsWith(QStringLiteral("pQuoravel: ")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("QStandardPaths")), qPrintable(err));
    }
};

QTEST_MAIN(TestReportCommand)
#include "tst_reportcommand.moc"
