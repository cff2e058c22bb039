/*
 * Tests WorkbookWriter by writing real .xlsx files and reading them back through SheetReadBack,
 * which depends on unzip being installed. initTestCase writes cells.xlsx once into m_dir and
 * stores its path in m_book. The read-back tests (cellReadsBackByKind, emptyCellsAreLeftOut,
 * titleIsTheDocumentProperty) all reopen that same workbook, so it must exist before any of them
 * runs. The remaining tests each write their own workbook in a fresh folder. They check that
 * numbers ignore the process locale, that every failed or abandoned write leaves no file, and that
 * an existing file is kept unchanged.
 */
#include "EnvironmentScope.h"
#include "SheetReadBack.h"
#include "platform/xlsx/WorkbookWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Lists hidden and system files as well, so a leftover temporary or partial file would show up in
// the comparisons; folders are not listed.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// m_dir lives as long as the test object, so cells.xlsx stays available to every slot that reads
// m_book.
class TestWorkbook : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_book;

private slots:
    void initTestCase()
    {
        // A skip inside initTestCase skips the whole test case, because every read-back needs
        // unzip.
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        m_book = m_dir.filePath(QStringLiteral("cells.xlsx"));
        // Row and column are zero-based: (0, 0) is A1 and (1, 3) is D2.
        WorkbookWriter writer(m_book);
        QVERIFY2(writer.ok(), qPrintable(writer.errorString()));
        writer.setTitle(QStringLiteral("费用分摊明细"));
        writer.writeText(0, 0, QStringLiteral("标题"));
        writer.writeNumber(1, 0, 12.5);
        // Digits written as text, to check that the leading zeros survive.
        writer.writeText(1, 1, QStringLiteral("00123"));
        // column C of row 2 stays empty
        writer.writeAmount(1, 3, 1234.5);
        writer.writeDateTime(1, 4, QDate(2026, 12, 12), QTime(16, 30, 5));
        writer.writeNumber(2, 0, -7);
        writer.writeText(2, 1, QStringLiteral("2026-01-02"));
        writer.writeAmount(2, 3, -0.125);
        // The overload without a time writes midnight, so the cell should hold a whole serial
        // number.
        writer.writeDateTime(2, 4, QDate(2000, 2, 29));
        writer.writeText(2, 5, QStringLiteral("a & <b> \"c\""));
        // An empty text cell must not make finish() fail.
        writer.writeText(2, 6, QString());
        QVERIFY2(writer.finish(), qPrintable(writer.errorString()));
        // After finish only the workbook is in the folder, so no temporary file is left beside it.
        QCOMPARE(entries(m_dir.path()), QStringList{QStringLiteral("cells.xlsx")});
    }

    // Each row gives the cell reference, whether the cell is stored as text, its expected value,
    // and its number format ("" for none).
    void cellReadsBackByKind_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("numberFormat");

        QTest::newRow("title text") << "A1" << true << "标题" << "";
        QTest::newRow("number") << "A2" << false << "12.5" << "";
        QTest::newRow("negative whole number") << "A3" << false << "-7" << "";
        QTest::newRow("leading zeros stay text") << "B2" << true << "00123" << "";
        QTest::newRow("a date-looking text stays text") << "B3" << true << "2026-01-02" << "";
        QTest::newRow("amount shown with two decimals") << "D2" << false << "1234.5" << "0.00";
        QTest::newRow("negative amount keeps its decimals") << "D3" << false << "-0.125" << "0.00";
        // Precision 15 keeps the fraction of the day that 16:30:05 adds to the serial.
        QTest::newRow("date-time as a date number")
            << "E2" << false << QString::number(ExcelSerial(QDate(2026, 12, 12), QTime(16, 30, 5)), 'g', 15)
            << "yyyy-mm-dd hh:mm:ss";
        QTest::newRow("date without time") << "E3" << false << QString::number(ExcelSerial(QDate(2000, 2, 29), QTime(0, 0)))
                                           << "yyyy-mm-dd hh:mm:ss";
        QTest::newRow("markup characters survive") << "F3" << true << "a & <b> \"c\"" << "";
    }
    void cellReadsBackByKind()
    {
        QFETCH(QString, ref);
        QFETCH(bool, text);
        QFETCH(QString, value);
        QFETCH(QString, numberFormat);

        // The sheet is reopened for every data row; it is only read, never changed.
        const SheetReadBack sheet(m_book);
        QVERIFY2(sheet.has(ref), qPrintable(ref));
        const SheetCell cell = sheet.cell(ref);
        QCOMPARE(cell.isText(), text);
        if (text)
            QCOMPARE(cell.value, value);
        else
            QCOMPARE(cell.value.toDouble(), value.toDouble());
        QCOMPARE(cell.numberFormat, numberFormat);
    }

    // LocaleScope switches the process locale while it lives; active() is false when that locale
    // cannot be set.
    void numbersIgnoreADecimalCommaLocale()
    {
        // The spreadsheet library formats numbers with printf: under a locale with a decimal
        // comma the sheet would say "12,5", which no spreadsheet program reads as 12.5.
        LocaleScope scope(kCommaLocale);
        if (!scope.active())
            QSKIP("the locale de_DE.UTF-8 is not installed on this machine");
        const QString book = m_dir.filePath(QStringLiteral("comma.xlsx"));
        {
            WorkbookWriter writer(book);
            QVERIFY2(writer.ok(), qPrintable(writer.errorString()));
            writer.writeNumber(0, 0, 12.5);
            writer.writeAmount(0, 1, -1234.5);
            writer.writeDateTime(0, 2, QDate(2026, 12, 12), QTime(16, 30));
            QVERIFY2(writer.finish(), qPrintable(writer.errorString()));
        }
        // The raw sheet XML is checked so that a parser's own number reading cannot hide a comma.
        const QByteArray xml = SheetReadBack::member(book, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY2(xml.contains("<v>12.5</v>"), xml.constData());
        QVERIFY(xml.contains("<v>-1234.5</v>"));
        QVERIFY(!xml.contains("0,7"));
        QCOMPARE(SheetReadBack(book).cell(QStringLiteral("C1")).value.toDouble(), ExcelSerial(QDate(2026, 12, 12), QTime(16, 30)));
    }

    void emptyCellsAreLeftOut()
    {
        const SheetReadBack sheet(m_book);
        QVERIFY(!sheet.has(QStringLiteral("C2")));
        QVERIFY(!sheet.has(QStringLiteral("B1")));
        // row(2) is the sheet's row 2, written as zero-based row 1. The missing C2 shows as an
        // empty string, and E2 is checked against its own text rather than a computed serial.
        QCOMPARE(sheet.row(2), (QStringList{QStringLiteral("12.5"), QStringLiteral("00123"), QString(),
                                            QStringLiteral("1234.5"), sheet.text(QStringLiteral("E2"))}));
    }

    void titleIsTheDocumentProperty()
    {
        const SheetReadBack sheet(m_book);
        QVERIFY2(sheet.core.contains(QStringLiteral("<dc:title>费用分摊明细</dc:title>")), qPrintable(sheet.core));
    }

    void unwritableFolderFailsAndLeavesNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("locked"));
        QVERIFY(QDir().mkdir(folder));
        // Read and execute only, so the owner cannot create files in the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(folder + QStringLiteral("/probe"));
        // If the probe can still be written, permissions do not apply to this user. They are
        // restored so QTemporaryDir can clean up, and the test skips.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("folder permissions do not bind this user (root)");
        }
        WorkbookWriter writer(folder + QStringLiteral("/out.xlsx"));
        writer.writeText(0, 0, QStringLiteral("x"));
        // The failure is already reported after construction and one write, before finish.
        QVERIFY(!writer.ok());
        QVERIFY(!writer.finish());
        QVERIFY(!writer.errorString().isEmpty());
        // Write permission is restored before listing, so the check and the cleanup can see and
        // remove anything left.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(entries(folder), QStringList());
    }

    void missingFolderFails()
    {
        QTemporaryDir dir;
        // The parent folder "absent" is never created, so the writer cannot open its file there.
        WorkbookWriter writer(dir.filePath(QStringLiteral("absent/out.xlsx")));
        QVERIFY(!writer.finish());
        QVERIFY(!writer.errorString().isEmpty());
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void unfinishedWorkLeavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled") << "discard";
        QTest::newRow("dropped without finishing") << "destroy";
        QTest::newRow("text too long for a cell") << "long text";
        QTest::newRow("row written after a later one") << "out of order";
    }
    void unfinishedWorkLeavesNoFile()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        bool finished = false;
        QString error;
        {
            WorkbookWriter writer(path);
            QVERIFY(writer.ok());
            // Rows 0 to 1999 are written first, so every failure below happens after real content
            // exists.
            for (int row = 0; row < 2000; ++row)
                writer.writeNumber(row, 0, row);
            if (how == QLatin1String("discard"))
                writer.discard();
            if (how == QLatin1String("long text"))
                writer.writeText(2000, 0, QString(40000, u'长'));
            if (how == QLatin1String("out of order"))
                writer.writeText(5, 1, QStringLiteral("late"));
            // In the "destroy" case the writer leaves scope without finish or discard, so its
            // destructor must remove what it wrote.
            if (how != QLatin1String("destroy")) {
                finished = writer.finish();
                error = writer.errorString();
            }
        }
        QVERIFY(!finished);
        // Only real failures must give a reason; discard and destroy are deliberate and need none.
        if (how != QLatin1String("discard") && how != QLatin1String("destroy"))
            QVERIFY(!error.isEmpty());
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void existingFileIsNeverReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("taken.xlsx"));
        QFile taken(path);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        // The file already exists with known bytes that must survive.
        taken.write("mine");
        taken.close();

        WorkbookWriter writer(path);
        writer.writeText(0, 0, QStringLiteral("new"));
        QVERIFY(!writer.finish());
        QVERIFY(!writer.errorString().isEmpty());
        QVERIFY(taken.open(QIODevice::ReadOnly));
        QCOMPARE(taken.readAll(), QByteArray("mine"));
        // The folder holds only the original file, with no temporary sibling left beside it.
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("taken.xlsx")});
    }
};

// A core application without widgets is enough, since only files are written and read.
QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
