// The database layer: the connection's open rules, datasets that read, edit and delete by
// key, the errors the windows rely on, and the translation of Access spellings.
#include "EnvironmentScope.h"
#include "TempProgramFolder.h"
#include "platform/db/Command.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/JetSql.h"
#include "platform/text/ChineseCollator.h"
#include "platform/text/SqlText.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>

using namespace db;

// Each test gets a fresh program folder and an open connection to its database, both made by init
// and released by cleanup.
class TestDataSet : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void translatesJetSpellings_data();
    void translatesJetSpellings();

    void openRefusesWhatIsNotOurDatabase_data();
    void openRefusesWhatIsNotOurDatabase();
    void openFailsWhileAnotherProgramHoldsTheFileExclusively();
    void openDoesNotCreateAMissingFile();

    void appendPostsAndReadsBackIdAndDefaults();
    void editPostsOnlyByKey();
    void deleteRemovesByKeyAndKeepsCursorInRange();
    void nullsReadAsEmptyZeroAndNoDate();
    void datesAreStoredAsTextAndSelectableByDayBounds();
    void errorsAreRaised_data();
    void errorsAreRaised();
    void refusedPostKeepsTheEditPending();
    void editOfARowDeletedMeanwhileFails_data();
    void editOfARowDeletedMeanwhileFails();
    void editWritesOnlyTheFieldsItChanged();
    void walkingAndClientSideSort();
    void joinedQueryEditsTheFirstTableOnly();
    void quotedTextWithHashAndBracketsSurvivesRoundTrip();
    void misspelledNamesFail_data();
    void misspelledNamesFail();
    void storedDatesReadAsWallClockInAnyTimeZone_data();
    void storedDatesReadAsWallClockInAnyTimeZone();
    void valuesReadBackAsStored();
    void sortOrdersMixedKindsLikeTheNameOrder();
    void columnSumsFollowEveryWrite();
    void controlsDisabledNestAndReportOnce();
    void emptyTextStaysEmptyTextNotNull();

private:
    std::unique_ptr<TempProgramFolder> m_folder;
    std::unique_ptr<Connection> m_connection;
};

void TestDataSet::init()
{
    m_folder = std::make_unique<TempProgramFolder>();
    QVERIFY2(m_folder->isValid(), qPrintable(m_folder->error()));
    m_connection = std::make_unique<Connection>();
    // Here the connection string takes the Access provider form, while other tests pass a bare
    // path; open accepts both.
    m_connection->setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=")
                                      + m_folder->databasePath() + QStringLiteral(";Persist Security Info=False"));
    m_connection->open();
    QVERIFY(m_connection->connected());
}

void TestDataSet::cleanup()
{
    // The connection is closed before the folder that holds its file is removed.
    m_connection.reset();
    m_folder.reset();
}

// Date literals between # signs, outside quotes and brackets, become single-quoted text, for
// example #2026-11-01# becomes '2026-11-01'. Text inside '...' (where '' is an escaped quote) or
// [...] is copied unchanged, as is a lone # and an unterminated literal.
void TestDataSet::translatesJetSpellings_data()
{
    QTest::addColumn<QString>("jet");
    QTest::addColumn<QString>("sqlite");
    QTest::newRow("date literals") << "Select * from TBillDetail where OcrDate>=#2026-11-01# and OcrDate<#2026-12-01#"
                                   << "Select * from TBillDetail where OcrDate>='2026-11-01' and OcrDate<'2026-12-01'";
    QTest::newRow("bracketed column stays: SQLite reads it as a name") << "Select [Code] from TEmployee" << "Select [Code] from TEmployee";
    QTest::newRow("hash inside brackets stays") << "Select [a#1#] from T" << "Select [a#1#] from T";
    QTest::newRow("hash inside a text literal stays") << "Select * from T where Desp='#2026-01-01#'"
                                                      << "Select * from T where Desp='#2026-01-01#'";
    QTest::newRow("brackets inside a text literal stay") << "Update T Set Desp='[x]' where [ID]=1"
                                                         << "Update T Set Desp='[x]' where [ID]=1";
    QTest::newRow("doubled quote does not end the literal") << "Select * from T where Name='O''Brien #1# [a]' and d=#2026-02-03#"
                                                             << "Select * from T where Name='O''Brien #1# [a]' and d='2026-02-03'";
    QTest::newRow("lone hash untouched") << "Select 1 # 2" << "Select 1 # 2";
    QTest::newRow("unterminated literal copied as is") << "Select 'abc #1#" << "Select 'abc #1#";
}

void TestDataSet::translatesJetSpellings()
{
    QFETCH(QString, jet);
    QFETCH(QString, sqlite);
    QCOMPARE(translateJetSql(jet), sqlite);
}

// Three kinds of content that are not a database, each written to a real file. Open must throw and
// leave the connection disconnected.
void TestDataSet::openRefusesWhatIsNotOurDatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text file") << QByteArray("这不是数据库\nnot a database at all, just some text\n");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("random bytes") << QByteArray(4096, '\x5a');
}

void TestDataSet::openRefusesWhatIsNotOurDatabase()
{
    QFETCH(QByteArray, content);
    // QFile does not create folders, so the write check depends on the program folder already
    // having a Bak subfolder.
    const QString path = m_folder->filePath(QStringLiteral("Bak/bogus.CBK"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    Connection c;
    c.setConnectionString(path);
    QVERIFY_THROWS_EXCEPTION(DbError, c.open());
    QVERIFY(!c.connected());
}

void TestDataSet::openFailsWhileAnotherProgramHoldsTheFileExclusively()
{
    // In exclusive locking mode a connection keeps its write lock after the first write.
    m_connection->execute(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    // With locking_mode EXCLUSIVE in effect, this write makes the first connection keep its lock
    // until it closes.
    m_connection->execute(QStringLiteral("Update TPara Set ClientVer='2026120101'"));
    Connection other;
    // The short busy timeout keeps the expected failure quick instead of a long wait for the lock.
    other.setBusyTimeout(200);
    other.setConnectionString(m_folder->databasePath());
    QVERIFY_THROWS_EXCEPTION(DbError, other.open());
    QVERIFY(!other.connected());
    // Closing the holder releases the lock. The same Connection object whose open failed then
    // opens, so a failed open leaves it reusable.
    m_connection->close();
    other.open();
    QVERIFY(other.connected());
}

// A failed open must leave nothing behind at the missing path.
void TestDataSet::openDoesNotCreateAMissingFile()
{
    const QString path = m_folder->filePath(QStringLiteral("DB/Missing.MDB"));
    Connection c;
    c.setConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path);
    QVERIFY_THROWS_EXCEPTION(DbError, c.open());
    QVERIFY(!QFile::exists(path));
}

void TestDataSet::appendPostsAndReadsBackIdAndDefaults()
{
    DataSet ds(m_connection.get());
    // ID -1 matches no row, so the dataset opens empty with the table's columns ready for append.
    ds.setCommandText(QStringLiteral("Select * from TEmployee where ID=-1"));
    ds.open();
    QVERIFY(ds.isEmpty());
    ds.append();
    ds.fieldByName(QStringLiteral("Code")).setAsString(QStringLiteral("00010001"));
    // The apostrophe checks that a quote inside a value survives the write.
    ds.fieldByName(QStringLiteral("UserName")).setAsString(QStringLiteral("欧'阳"));
    ds.fieldByName(QStringLiteral("MaxLimit")).setAsFloat(1234567.89);
    ds.post();
    // After post, the dataset holds what the table produced: a new positive ID and the column
    // default of ZZStu, which is 1.
    QVERIFY(ds.fieldByName(QStringLiteral("ID")).asInteger() > 0);
    QCOMPARE(ds.fieldByName(QStringLiteral("ZZStu")).asInteger(), 1); // the table's default
    QCOMPARE(ds.recordCount(), 1);

    DataSet check(m_connection.get());
    check.setCommandText(QStringLiteral("Select UserName, MaxLimit from TEmployee where ID=%1")
                             .arg(ds.fieldByName(QStringLiteral("ID")).asInteger()));
    check.open();
    QCOMPARE(check.field(0).asString(), QStringLiteral("欧'阳"));
    QCOMPARE(check.field(1).asFloat(), 1234567.89);
}

// The two rows share a FuncName, so a write that matched on old values would change both. Post
// must key on the row, so only '02' becomes 会计.
void TestDataSet::editPostsOnlyByKey()
{
    m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('01','经理')"));
    m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('02','经理')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TFunc order by FuncCode"));
    ds.open();
    ds.next();
    ds.edit();
    ds.fieldByName(QStringLiteral("FuncName")).setAsString(QStringLiteral("会计"));
    ds.post();
    ds.close();
    ds.setCommandText(QStringLiteral("Select FuncName from TFunc order by FuncCode"));
    ds.open();
    QCOMPARE(ds.field(0).asString(), QStringLiteral("经理")); // the twin with the same name is untouched
    ds.next();
    QCOMPARE(ds.field(0).asString(), QStringLiteral("会计"));
}

// Three rows 01, 02, 03. Deleting 03 at the end leaves 2 rows with the cursor on the new last row,
// recNo 1 (zero-based), which is 02. Deleting the first row, 01, leaves the cursor on 02 at the
// top.
void TestDataSet::deleteRemovesByKeyAndKeepsCursorInRange()
{
    for (const char *code : {"01", "02", "03"})
        m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('%1','x')").arg(QLatin1String(code)));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TFunc order by FuncCode"));
    ds.open();
    ds.last();
    ds.deleteRecord();
    QCOMPARE(ds.recordCount(), 2);
    QCOMPARE(ds.recNo(), 1);
    QCOMPARE(ds.fieldByName(QStringLiteral("FuncCode")).asString(), QStringLiteral("02"));
    ds.first();
    ds.deleteRecord();
    QCOMPARE(ds.fieldByName(QStringLiteral("FuncCode")).asString(), QStringLiteral("02"));
    DataSet left(m_connection.get());
    left.setCommandText(QStringLiteral("Select FuncCode from TFunc"));
    left.open();
    QCOMPARE(left.recordCount(), 1);
    QCOMPARE(left.field(0).asString(), QStringLiteral("02"));
}

// A NULL reads as empty text, 0 as a number and an invalid QDateTime as a date. Sum and Max over
// NULLs yield NULL, which also reads as empty text.
void TestDataSet::nullsReadAsEmptyZeroAndNoDate()
{
    m_connection->execute(QStringLiteral("Insert into TBillDetail (OcrDate,DepartCode,Total,Desp) Values(NULL,'0001',NULL,NULL)"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select OcrDate, Total, Desp, Sum(Total) as S, Max(CustCode) as M from TBillDetail"));
    ds.open();
    QVERIFY(ds.fieldByName(QStringLiteral("Desp")).isNull());
    QCOMPARE(ds.fieldByName(QStringLiteral("Desp")).asString(), QString());
    QCOMPARE(ds.fieldByName(QStringLiteral("Total")).asFloat(), 0.0);
    QCOMPARE(ds.fieldByName(QStringLiteral("Total")).asInteger(), 0);
    QVERIFY(!ds.fieldByName(QStringLiteral("OcrDate")).asDateTime().isValid());
    QCOMPARE(ds.fieldByName(QStringLiteral("S")).asString(), QString());
    QCOMPARE(ds.fieldByName(QStringLiteral("M")).asString(), QString());
}

// setAsDateTime stores "yyyy-MM-dd HH:mm:ss" text, so the translated day bounds compare as text.
// '2026-10-31 23:59:59' is below '2026-11-01'. '2026-11-01 00:00:00' is above it, being longer
// with the same prefix. '2026-12-01 00:00:00' is not below '2026-12-01'. Count 2.
void TestDataSet::datesAreStoredAsTextAndSelectableByDayBounds()
{
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TBillDetail"));
    ds.open();
    const QList<QDateTime> moments = {QDateTime(QDate(2026, 10, 31), QTime(23, 59, 59)),
                                      QDateTime(QDate(2026, 11, 1), QTime(0, 0, 0)),
                                      QDateTime(QDate(2026, 11, 30), QTime(18, 30, 5)),
                                      QDateTime(QDate(2026, 12, 1), QTime(0, 0, 0))};
    for (const QDateTime &m : moments) {
        ds.append();
        ds.fieldByName(QStringLiteral("OcrDate")).setAsDateTime(m);
        ds.fieldByName(QStringLiteral("Total")).setAsFloat(1);
        ds.post();
    }
    DataSet stored(m_connection.get());
    stored.setCommandText(QStringLiteral("Select OcrDate from TBillDetail order by ID"));
    stored.open();
    QCOMPARE(stored.field(0).value().toString(), QStringLiteral("2026-10-31 23:59:59"));
    QCOMPARE(stored.field(0).asDateTime().date(), moments.first().date());
    QCOMPARE(stored.field(0).asDateTime().time(), moments.first().time());

    DataSet period(m_connection.get());
    period.setCommandText(QStringLiteral("Select Count(*) from TBillDetail where OcrDate>=#2026-11-01# and OcrDate<#2026-12-01#"));
    period.open();
    QCOMPARE(period.field(0).asInteger(), 2);
}

void TestDataSet::errorsAreRaised_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("syntax error") << "Selec * form TFunc";
    QTest::newRow("missing table") << "Select * from TNoSuchTable";
    QTest::newRow("missing column") << "Select NoSuchColumn from TFunc";
}

// A failure carries the SQL it ran and a non-empty message, and a failed open leaves the dataset
// inactive. Command raises the same DbError.
void TestDataSet::errorsAreRaised()
{
    QFETCH(QString, sql);
    DataSet ds(m_connection.get());
    ds.setCommandText(sql);
    try {
        ds.open();
        QFAIL("open should have raised");
    } catch (const DbError &e) {
        QCOMPARE(e.sql(), sql);
        QVERIFY(!e.message().isEmpty());
    }
    QVERIFY(!ds.active());
    Command cmd(m_connection.get());
    cmd.setCommandText(sql);
    QVERIFY_THROWS_EXCEPTION(DbError, cmd.execute());
}

void TestDataSet::refusedPostKeepsTheEditPending()
{
    m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('01','经理')"));
    m_connection->execute(QStringLiteral("Insert into TEmployee (Code,UserName,FuncCode) Values('00010001','张三','01')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TFunc"));
    ds.open();
    // A field write outside edit mode is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.fieldByName(QStringLiteral("FuncName")).setAsString(QStringLiteral("x")));
    // An unknown field name throws rather than returning an empty field.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.fieldByName(QStringLiteral("NoSuchField")));
    // A duplicate code is refused by the database.
    ds.append();
    ds.fieldByName(QStringLiteral("FuncCode")).setAsString(QStringLiteral("01"));
    // FuncCode '01' already exists, so the database refuses the row. The dataset stays in Insert
    // with the input kept, and cancel drops the pending row, leaving the count at 1.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    QCOMPARE(ds.state(), DataSet::State::Insert);
    ds.cancel();
    QCOMPARE(ds.recordCount(), 1);
    // A position that an employee names cannot be deleted.
    ds.first();
    // The employee inserted above refers to FuncCode '01', and the delete is refused with the row
    // kept.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.deleteRecord());
    QCOMPARE(ds.recordCount(), 1);
    // Changing a text while open is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, ds.setCommandText(QStringLiteral("Select 1")));
}

void TestDataSet::editOfARowDeletedMeanwhileFails_data()
{
    QTest::addColumn<bool>("changeSomething");
    QTest::newRow("a field changed") << true;
    QTest::newRow("nothing changed") << false;
}

// Another program deleted the row while it was being edited here: the save must fail loudly,
// keep the edit pending with its input, and store nothing.
void TestDataSet::editOfARowDeletedMeanwhileFails()
{
    QFETCH(bool, changeSomething);
    m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('01','经理')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TFunc"));
    ds.open();
    ds.edit();
    ds.fieldByName(QStringLiteral("FuncName")).setAsString(changeSomething ? QStringLiteral("会计") : QStringLiteral("经理"));

    Connection other;
    other.setConnectionString(m_folder->databasePath());
    other.open();
    other.execute(QStringLiteral("Delete from TFunc"));

    QVERIFY_THROWS_EXCEPTION(DbError, ds.post());
    QCOMPARE(ds.state(), DataSet::State::Edit);
    QCOMPARE(ds.fieldByName(QStringLiteral("FuncName")).asString(),
             changeSomething ? QStringLiteral("会计") : QStringLiteral("经理"));
    // Zero rows deleted proves that the failed post stored nothing, neither an update nor a
    // re-insert.
    QCOMPARE(other.execute(QStringLiteral("Delete from TFunc")), 0); // nothing came back
}

// Two programs edit different fields of one row: each keeps its change, also when a window
// writes back every field it shows, the unchanged ones with the values it read.
void TestDataSet::editWritesOnlyTheFieldsItChanged()
{
    m_connection->execute(QStringLiteral("Insert into TEmployee (Code,UserName,TelePhone,MaxLimit) "
                                         "Values('00010001','张三','0571-1',500)"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TEmployee"));
    ds.open();
    ds.edit();

    Connection other;
    other.setConnectionString(m_folder->databasePath());
    other.open();
    other.execute(QStringLiteral("Update TEmployee Set TelePhone='0571-9', MaxLimit=800"));

    ds.fieldByName(QStringLiteral("UserName")).setAsString(QStringLiteral("张三丰"));
    // These two lines write back the values read earlier. Post compares with what it read and
    // sends only UserName, so the other connection's TelePhone 0571-9 and MaxLimit 800 survive.
    ds.fieldByName(QStringLiteral("TelePhone")).setAsString(QStringLiteral("0571-1"));
    ds.fieldByName(QStringLiteral("MaxLimit")).setAsFloat(500);
    ds.post();

    DataSet check(&other);
    check.setCommandText(QStringLiteral("Select UserName, TelePhone, MaxLimit from TEmployee"));
    check.open();
    QCOMPARE(check.field(0).asString(), QStringLiteral("张三丰"));
    QCOMPARE(check.field(1).asString(), QStringLiteral("0571-9"));
    QCOMPARE(check.field(2).asFloat(), 800.0);
}

void TestDataSet::walkingAndClientSideSort()
{
    const QList<QPair<QString, double>> rows = {{"张三", 30.5}, {"阿明", 100}, {"李四", 2.25}, {"Bob", 7}};
    for (const auto &r : rows)
        m_connection->execute(QStringLiteral("Insert into TBillDetail (EmpName,Total) Values('%1',%2)").arg(r.first).arg(r.second));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select EmpName, Total from TBillDetail order by ID"));
    ds.open();
    QStringList walked;
    for (ds.first(); !ds.eof(); ds.next())
        walked << ds.field(0).asString();
    QCOMPARE(walked, QStringList({"张三", "阿明", "李四", "Bob"}));

    ds.first();
    ds.next(); // current row: 阿明
    // Sorting reorders the loaded rows in memory, and the cursor stays on its record. Descending
    // by Total gives 100, 30.5, 7, 2.25, so rows 0 and 3 hold 100 and 2.25.
    ds.sort(QStringLiteral("Total"), Qt::DescendingOrder);
    QCOMPARE(ds.value(0, 1).toDouble(), 100.0);
    QCOMPARE(ds.value(3, 1).toDouble(), 2.25);
    QCOMPARE(ds.fieldByName(QStringLiteral("EmpName")).asString(), QStringLiteral("阿明")); // the cursor follows its record

    ds.sort(QStringLiteral("EmpName"), Qt::AscendingOrder);
    QStringList byName;
    for (int i = 0; i < ds.recordCount(); ++i)
        byName << ds.value(i, 0).toString();
    // The Latin name comes first, then the Han names by pinyin: a-ming, li-si, zhang-san.
    QCOMPARE(byName, QStringList({"Bob", "阿明", "李四", "张三"})); // pinyin order, not code points
}

// The query joins TFunc, but post updates only TEmployee, the first table. FuncName is set in the
// row buffer but not written to TFunc.
void TestDataSet::joinedQueryEditsTheFirstTableOnly()
{
    m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('01','经理')"));
    m_connection->execute(QStringLiteral("Insert into TEmployee (Code,UserName,FuncCode,TypeCode) Values('00010001','张三','01','0001')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select TEmployee.*,TFunc.FuncName from TEmployee left join TFunc on  TEmployee.FuncCode=TFunc.FuncCode where   TEmployee.TypeCode='0001'"));
    ds.open();
    QCOMPARE(ds.fieldByName(QStringLiteral("FuncName")).asString(), QStringLiteral("经理"));
    ds.edit();
    ds.fieldByName(QStringLiteral("UserName")).setAsString(QStringLiteral("张三丰"));
    ds.fieldByName(QStringLiteral("FuncName")).setAsString(QStringLiteral("not a column of TEmployee"));
    ds.post();
    QSqlQuery q(m_connection->database());
    QVERIFY(q.exec(QStringLiteral("Select UserName from TEmployee")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张三丰"));
    QVERIFY(q.exec(QStringLiteral("Select FuncName from TFunc")) && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("经理"));
}

void TestDataSet::quotedTextWithHashAndBracketsSurvivesRoundTrip()
{
    const QString desp = QStringLiteral("合同#2026-01-05# [附件] O'Neil");
    // QuotedStr doubles the apostrophe, and the translator leaves # and brackets inside a literal
    // alone, so the same text matches itself in the where clause.
    m_connection->execute(QStringLiteral("Insert into TBillDetail (Desp) Values(%1)").arg(QuotedStr(desp)));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select Desp from TBillDetail where Desp=%1").arg(QuotedStr(desp)));
    ds.open();
    QCOMPARE(ds.recordCount(), 1);
    QCOMPARE(ds.field(0).asString(), desp);
}

void TestDataSet::misspelledNamesFail_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("bracketed column") << "Select [EmpNmae] from TBillDetail";
    QTest::newRow("double-quoted column") << "Select \"EmpNmae\" from TBillDetail";
    QTest::newRow("bracketed column in a subquery") << "Select * from TBillDetail where EmpID in (Select [Cod] from TEmployee)";
    QTest::newRow("double-quoted column in a condition") << "Select * from TBillDetail where \"DepartCod\"='0001'";
    QTest::newRow("double-quoted column in an update") << "Update TBillDetail Set Desp='x' where \"Totl\"=1";
}

void TestDataSet::misspelledNamesFail()
{
    // SQLite would take a double-quoted name that matches no column for a string literal and
    // quietly match nothing; the layer must fail instead.
    QFETCH(QString, sql);
    m_connection->execute(QStringLiteral("Insert into TBillDetail (EmpName, EmpID) Values('张三', '1')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(sql);
    QVERIFY_THROWS_EXCEPTION(DbError, ds.open());
    Command cmd(m_connection.get());
    cmd.setCommandText(sql);
    QVERIFY_THROWS_EXCEPTION(DbError, cmd.execute());

    // The right names in both spellings still work.
    DataSet good(m_connection.get());
    // Correct names pass in both quoting styles, in the select list and in a condition.
    good.setCommandText(QStringLiteral("Select [EmpName], \"EmpID\" from TBillDetail where [EmpID]='1'"));
    good.open();
    QCOMPARE(good.recordCount(), 1);
    QCOMPARE(good.field(0).asString(), QStringLiteral("张三"));
}

void TestDataSet::storedDatesReadAsWallClockInAnyTimeZone_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("wallClock");
    // New York skips 02:00-03:00 on 2024-03-10 and has 01:00-02:00 twice on 2024-11-03. The
    // expected wall clocks are zone-free (UTC), so the rows hold also when the whole run is in New York.
    QTest::newRow("in the spring gap") << "2024-03-10 02:30:00" << QDateTime(QDate(2024, 3, 10), QTime(2, 30), Qt::UTC);
    QTest::newRow("in the autumn repeat") << "2024-11-03 01:30:00" << QDateTime(QDate(2024, 11, 3), QTime(1, 30), Qt::UTC);
    QTest::newRow("bare day of the gap") << "2024-03-10" << QDateTime(QDate(2024, 3, 10), QTime(0, 0), Qt::UTC);
    QTest::newRow("ISO form in the gap") << "2024-03-10T02:30:00" << QDateTime(QDate(2024, 3, 10), QTime(2, 30), Qt::UTC);
}

void TestDataSet::storedDatesReadAsWallClockInAnyTimeZone()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, wallClock);
    // The process runs in the New York zone for this test only, so a date parsed as local time
    // would fall into the gap or the repeated hour and shift.
    TimeZoneScope zone("America/New_York");
    m_connection->execute(QStringLiteral("Insert into TBillDetail (OcrDate, Total) Values('%1', 1)").arg(stored));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select ID, OcrDate from TBillDetail"));
    ds.open();
    const QDateTime read = ds.fieldByName(QStringLiteral("OcrDate")).asDateTime();
    QVERIFY(read.isValid());
    QCOMPARE(read.date(), wallClock.date());
    QCOMPARE(read.time(), wallClock.time());

    // Writing the value back stores the same wall-clock text.
    ds.edit();
    // Writing back the read value must give the stored wall-clock text again, not a time moved by
    // the zone rules.
    ds.fieldByName(QStringLiteral("OcrDate")).setAsDateTime(read);
    ds.post();
    DataSet again(m_connection.get());
    again.setCommandText(QStringLiteral("Select OcrDate from TBillDetail"));
    again.open();
    QCOMPARE(again.field(0).asDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             wallClock.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void TestDataSet::valuesReadBackAsStored()
{
    // The compact row store gives back what the database holds: kinds, NULL and exact texts,
    // the stored date forms included, and texts that merely look like dates untouched.
    const QStringList texts = {"2024-03-05 14:22:01", "2024-03-05", "2024-3-5", "2024-02-30 10:00:00",
                               "2024-03-05 24:00:00", "2024-03-05T14:22:01", " 2024-03-05", "滴滴出行", "", "00123"};
    for (const QString &t : texts)
        m_connection->execute(QStringLiteral("Insert into TBillDetail (Desp, Total, EmpID) Values(%1, 2.5, 7)").arg(QuotedStr(t)));
    m_connection->execute(QStringLiteral("Insert into TBillDetail (Desp, Total, EmpID) Values(NULL, NULL, NULL)"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select Desp, Total, EmpID, typeof(EmpID) as K, x'00ff' as B from TBillDetail order by ID"));
    ds.open();
    // Dates, bad dates like 2024-02-30, padded and leading-zero texts, and the empty text must all
    // come back as the same QString, with no date parsing. EmpID holds the text '7', and the blob
    // comes back as its two bytes.
    QCOMPARE(ds.recordCount(), texts.size() + 1);
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(ds.value(i, 0).typeId(), QMetaType::QString);
        QCOMPARE(ds.value(i, 0).toString(), texts.at(i));
        QCOMPARE(ds.value(i, 1).typeId(), QMetaType::Double);
        QCOMPARE(ds.value(i, 1).toDouble(), 2.5);
        QCOMPARE(ds.value(i, 2).toString(), QStringLiteral("7")); // TEXT column: the text '7'
    }
    QCOMPARE(ds.value(0, 4).toByteArray(), QByteArray("\x00\xff", 2));
    ds.last();
    QVERIFY(ds.fieldByName(QStringLiteral("Desp")).isNull());
    QVERIFY(ds.fieldByName(QStringLiteral("Total")).isNull());

    // Edits of any kind read back as written, and cancel restores the row.
    ds.first();
    ds.edit();
    ds.fieldByName(QStringLiteral("Desp")).setAsString(QStringLiteral("2025-01-31 08:00:00"));
    ds.fieldByName(QStringLiteral("Total")).setAsInteger(3);
    QCOMPARE(ds.fieldByName(QStringLiteral("Desp")).asString(), QStringLiteral("2025-01-31 08:00:00"));
    QCOMPARE(ds.fieldByName(QStringLiteral("Total")).asFloat(), 3.0);
    // Cancel restores the values read from the table, undoing the field writes made during edit.
    ds.cancel();
    QCOMPARE(ds.fieldByName(QStringLiteral("Desp")).asString(), texts.first());
    QCOMPARE(ds.fieldByName(QStringLiteral("Total")).asFloat(), 2.5);
}

void TestDataSet::sortOrdersMixedKindsLikeTheNameOrder()
{
    // A column of many repeated names, some numbers and NULLs: NULLs first, then numbers by
    // value, then texts in the by-name order; rows with equal values keep their order.
    const QStringList names = {"张三", "阿明", "李四", "Bob", "bob", "王五", "2024-01-02", "2024-01-02 00:00:00",
                               "2023-12-31 23:59:59", "部门10", "部门2", ""};
    m_connection->beginTrans();
    for (int i = 0; i < 600; ++i) {
        // Rows where i%50==0 get NULL. Rows where i%37==0 get a number, for example i=37 gives
        // 259%13-5.5 = 6.5. All other rows get a name picked from the list by (i*5)%12. Total is
        // i.
        const QString value = i % 50 == 0 ? QStringLiteral("NULL")
            : i % 37 == 0                  ? QString::number((i * 7) % 13 - 5.5)
                                           : QuotedStr(names.at((i * 5) % names.size()));
        m_connection->execute(QStringLiteral("Insert into TBillDetail (Desp, Total) Values(%1, %2)").arg(value).arg(i));
    }
    m_connection->commitTrans();
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select Desp, Total from TBillDetail order by ID"));
    ds.open();
    const auto group = [&](int row) {
        const QVariant v = ds.value(row, 0);
        return v.isNull() ? 0 : v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong ? 1 : 2;
    };
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        ds.sort(QStringLiteral("Desp"), order);
        for (int r = 0; r + 1 < ds.recordCount(); ++r) {
            int a = r, b = r + 1;
            // For descending order the pair is swapped, so one ascending check covers the full
            // reversal: texts first, then numbers, then NULLs last.
            if (order == Qt::DescendingOrder)
                std::swap(a, b);
            const int ga = group(a), gb = group(b);
            QVERIFY2(ga <= gb, qPrintable(QStringLiteral("row %1").arg(r)));
            if (ga != gb)
                continue;
            int c = 0;
            if (ga == 1)
                c = ds.value(a, 0).toDouble() < ds.value(b, 0).toDouble() ? -1 : ds.value(a, 0).toDouble() > ds.value(b, 0).toDouble();
            else if (ga == 2)
                c = CompareByName(ds.value(a, 0).toString(), ds.value(b, 0).toString());
            QVERIFY2(c <= 0, qPrintable(QStringLiteral("row %1: %2 / %3").arg(r).arg(ds.value(a, 0).toString(), ds.value(b, 0).toString())));
            // Stable: equal values keep the order they were loaded in (ID = Total + 1).
            if (c == 0)
                QVERIFY(ds.value(r, 1).toInt() < ds.value(r + 1, 1).toInt());
        }
    }
}

void TestDataSet::columnSumsFollowEveryWrite()
{
    m_connection->beginTrans();
    // Totals are i*1.25 for i = 0..39, summing to 975. The update hits IDs 3, 6, ..., 39, which
    // are i = 2, 5, ..., 38, summing to 260, or 325 in amounts. Taking a tenth off them gives 975
    // - 32.5 = 942.50.
    for (int i = 0; i < 40; ++i)
        m_connection->execute(QStringLiteral("Insert into TBillDetail (Total, Desp) Values(%1, '%2')").arg(i * 1.25).arg(i));
    m_connection->execute(QStringLiteral("Insert into TBillDetail (Total, Desp) Values(NULL, 'not a number')"));
    // Amounts another program computed: digits below the cent, with binary noise.
    m_connection->execute(QStringLiteral("Update TBillDetail Set Total = Total * 0.9 Where ID % 3 = 0"));
    m_connection->commitTrans();
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TBillDetail order by ID"));
    ds.open();
    const int total = ds.fieldIndex(QStringLiteral("Total"));
    const int desp = ds.fieldIndex(QStringLiteral("Desp"));
    // Added afresh, in another order than the writes came.
    const auto recount = [&](int column) {
        DecimalSum s;
        for (int r = ds.recordCount() - 1; r >= 0; --r) {
            bool ok = false;
            const double x = ds.value(r, column).toString().toDouble(&ok);
            if (ok)
                s.add(x);
        }
        return s.exactText();
    };
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    QCOMPARE(ds.columnSum(desp).exactText(), recount(desp)); // texts that read as numbers count
    QCOMPARE(ds.columnSum(total).text(), QStringLiteral("942.50")); // 975, less a tenth of the 325 scaled

    ds.setRecNo(3);
    ds.edit();
    ds.fieldByName(QStringLiteral("Total")).setAsFloat(1000.5);
    ds.fieldByName(QStringLiteral("Desp")).setAsString(QStringLiteral("x"));
    // While an edit is pending, the sums already include its values. 'x' is not a number, so it
    // drops out of the Desp sum.
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    QCOMPARE(ds.columnSum(desp).exactText(), recount(desp));
    ds.cancel();
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    ds.setRecNo(5);
    ds.deleteRecord();
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    ds.append();
    ds.fieldByName(QStringLiteral("Total")).setAsString(QStringLiteral("12.75"));
    ds.post(); // read back from the table: REAL 12.75
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    ds.sort(QStringLiteral("Total"), Qt::DescendingOrder);
    QCOMPARE(ds.columnSum(total).exactText(), recount(total));
    // After the delete and append, the largest Total is still 48.75 (i = 39, ID 40, not scaled).
    QCOMPARE(ds.value(0, total).toDouble(), 48.75);
}

void TestDataSet::controlsDisabledNestAndReportOnce()
{
    for (int i = 0; i < 5; ++i)
        m_connection->execute(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values('0%1','x')").arg(i));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TFunc order by FuncCode"));
    ds.open();
    QSignalSpy moved(&ds, &DataSet::currentChanged);
    QSignalSpy reset(&ds, &DataSet::rowsReset);
    {
        ControlsDisabled outer(&ds);
        {
            // Disabled blocks nest by count. Moves made inside send no currentChanged, and one
            // signal with the final row comes when the outer block ends.
            ControlsDisabled inner(&ds);
            for (ds.first(); !ds.eof(); ds.next()) {
            }
        }
        QVERIFY(ds.controlsDisabled());
        // After the walk reaches eof, prior moves to row 3, which is the row reported once
        // controls come back.
        ds.prior();
        QCOMPARE(moved.count(), 0);
    }
    QVERIFY(!ds.controlsDisabled());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), 3);
    QCOMPARE(reset.count(), 0); // nothing was written

    {
        ControlsDisabled quiet(&ds);
        ds.edit();
        ds.fieldByName(QStringLiteral("FuncName")).setAsString(QStringLiteral("y"));
        ds.post();
    }
    // A post made while controls are disabled results in one rowsReset by the time the block has
    // ended, while the moves above caused none.
    QCOMPARE(reset.count(), 1);
}

void TestDataSet::emptyTextStaysEmptyTextNotNull()
{
    // Qt binds a null QString as NULL; an empty text written or read back must stay ''.
    m_connection->execute(QStringLiteral("Insert into TBillDetail (Desp, EmpID) Values('', 'x')"));
    DataSet ds(m_connection.get());
    ds.setCommandText(QStringLiteral("Select * from TBillDetail"));
    ds.open();
    QVERIFY(!ds.fieldByName(QStringLiteral("Desp")).isNull());
    ds.edit();
    // A null QString set as text must be stored as '', and copying an empty value onto itself must
    // keep it text.
    ds.fieldByName(QStringLiteral("EmpID")).setAsString(QString());
    ds.fieldByName(QStringLiteral("Desp")).setValue(ds.fieldByName(QStringLiteral("Desp")).value());
    ds.post();
    ds.append();
    ds.fieldByName(QStringLiteral("EmpName")).setAsString(QString());
    // clear() is the way to store NULL, which the typeof check shows as null for Total.
    ds.fieldByName(QStringLiteral("Total")).clear();
    ds.post();
    QSqlQuery q(m_connection->database());
    QVERIFY(q.exec(QStringLiteral("Select typeof(Desp), typeof(EmpID), typeof(EmpName), typeof(Total) from TBillDetail order by ID")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString() + q.value(1).toString(), QStringLiteral("texttext"));
    QVERIFY(q.next());
    QCOMPARE(q.value(2).toString() + q.value(3).toString(), QStringLiteral("textnull"));
}

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
