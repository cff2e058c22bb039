// The spreadsheet export of a data grid and of a string table, read back from the workbook.
#include "DbFixture.h"
#include "EnvironmentScope.h"
#include "FakeOs.h"
#include "RecordingPrompts.h"
#include "SheetReadBack.h"
#include "platform/db/DataSet.h"
#include "platform/grid/DBGridEh.h"
#include "platform/preview/AlignGridSource.h"
#include "shell/WorkbookExport.h"
#include "shell/uPub.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

namespace {

const QString kCaption = QStringLiteral("费用单据查询");

// A window with a grid over a small table: a text code with leading zeros, a hidden column in
// the middle, a real, an integer, a date-time and a text, with NULLs in between.
class GridScene {
public:
    explicit GridScene(int extraRows = 0)
    {
        // QVERIFY returns from the constructor on failure, so a scene whose table could not be
        // built ends the test as failed rather than running on a half-built fixture.
        QVERIFY(fix.exec(QStringLiteral("CREATE TABLE TExport (ID INTEGER PRIMARY KEY, Code TEXT, Secret TEXT, "
                                         "Amount REAL, Qty INTEGER, Stamp TEXT, Note TEXT)")));
        QVERIFY(fix.exec(QStringLiteral("INSERT INTO TExport VALUES "
                                         "(1, '00123', 'x', 12.5, 3, '2026-12-12 16:30:05', 'alpha'),"
                                         "(2, '00010001', 'y', NULL, 7, '2026-01-02', NULL),"
                                         "(3, 'B', 'z', -0.1, NULL, NULL, '备注')")));
        // With extraRows N, rows get IDs 4 to 3+N, code 'C' followed by the ID, and amount ID *
        // 0.5; for N = 2 that adds C4 with 2.0 and C5 with 2.5, all with NULL stamp and note.
        if (extraRows > 0)
            QVERIFY(fix.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                             "INSERT INTO TExport SELECT i, 'C' || i, '', i * 0.5, i, NULL, NULL FROM n")
                                  .arg(3 + extraRows)));
        window.setWindowTitle(kCaption);
        // The layout and the grid are children of the window, so destroying the window also
        // destroys the grid.
        auto *layout = new QVBoxLayout(&window);
        grid = new DBGridEh(&window);
        layout->addWidget(grid);
        // Ordering by ID makes the unsorted export list the rows 1, 2, 3 from sheet row 3 down,
        // which several tests rely on.
        dataSet.setCommandText(QStringLiteral("SELECT * FROM TExport ORDER BY ID"));
        grid->setDataSet(&dataSet);
        // Six columns with one hidden, so the export has five sheet columns, A to E: Code, Amount,
        // Qty, Stamp, Note. The display formats given here let the tests show which formats the
        // sheet ignores.
        grid->setColumns({GridColumn(QStringLiteral("Code"), QStringLiteral("编号"), 60),
                          GridColumn(QStringLiteral("Secret"), QStringLiteral("隐藏"), 60).hidden(),
                          GridColumn(QStringLiteral("Amount"), QStringLiteral("金额"), 60).format(QStringLiteral("0.00")),
                          GridColumn(QStringLiteral("Qty"), QStringLiteral("数量"), 40),
                          GridColumn(QStringLiteral("Stamp"), QStringLiteral("时间"), 80).format(QStringLiteral("yyyy-MM-dd")),
                          GridColumn(QStringLiteral("Note"), QStringLiteral("备注"), 80)});
        dataSet.open();
    }

    // Declared before dataSet so the connection exists when dataSet is built from it. In reverse
    // order, the window and its grid are destroyed before the data set they point at.
    DbFixture fix;
    db::DataSet dataSet{fix.connection()};
    QWidget window;
    // Owned by window through the Qt parent chain; never deleted here.
    DBGridEh *grid = nullptr;
};

// A string table as the statistics window holds it: row 0 the column codes, column 0 hidden.
class StringTable final : public AlignGridSource {
public:
    // Rows may be shorter than widths: cellText uses value(), which gives an empty string past the
    // end of a row, while the row index must be in range.
    QList<QStringList> rows; // by row, then column
    // A width of 0 marks a column as hidden for the export, as stringTableExport uses it.
    QList<int> widths;

    int rowCount() const override { return int(rows.size()); }
    int columnCount() const override { return int(widths.size()); }
    QString cellText(int column, int row) const override { return rows.at(row).value(column); }
    int columnWidth(int column) const override { return widths.at(column); }
    Qt::Alignment columnAlignment(int) const override { return Qt::AlignRight; }
    int defaultRowHeight() const override { return 18; }
};

} // namespace

class TestGridToExcel : public QObject {
    Q_OBJECT

private slots:
    // Each case names one cell, whether it should be a text cell, its expected value, and its
    // expected number format, where empty means no format.
    void gridSheetCells_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("numberFormat");

        // Dates get this full date-time format even though the grid column shows only the date.
        const QString dateFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
        QTest::newRow("title in A1") << "A1" << true << "费用单据查询" << "";
        QTest::newRow("first heading") << "A2" << true << "编号" << "";
        QTest::newRow("heading after the hidden column moves left") << "B2" << true << "金额" << "";
        QTest::newRow("last heading") << "E2" << true << "备注" << "";
        // rows sorted by ID descending: 3, 2, 1
        QTest::newRow("first row is the first in the current order") << "A3" << true << "B" << "";
        // Row 3 holds ID 3 because of the descending sort. Column B is Amount, since the hidden
        // Secret column takes no sheet column.
        QTest::newRow("negative real as a number") << "B3" << false << "-0.1" << "";
        QTest::newRow("chinese text") << "E3" << true << "备注" << "";
        QTest::newRow("eight-digit code keeps its zeros") << "A4" << true << "00010001" << "";
        QTest::newRow("integer as a number") << "C4" << false << "7" << "";
        // Compared as numbers in gridSheetCells, so only the serial value matters here, not how it
        // is spelled.
        QTest::newRow("date as a date cell") << "D4" << false << QString::number(ExcelSerial(QDate(2026, 1, 2))) << dateFormat;
        QTest::newRow("code keeps its zeros") << "A5" << true << "00123" << "";
        // The grid formats Amount as "0.00", but the sheet value stays 12.5 with no number format,
        // so the display format does not reach the cell.
        QTest::newRow("real with all its decimals, no display format") << "B5" << false << "12.5" << "";
        QTest::newRow("date-time as a date cell")
            << "D5" << false << QString::number(ExcelSerial(QDate(2026, 12, 12), QTime(16, 30, 5)), 'g', 15) << dateFormat;
    }
    void gridSheetCells()
    {
        QFETCH(QString, ref);
        QFETCH(bool, text);
        QFETCH(QString, value);
        QFETCH(QString, numberFormat);
        // Reading the workbook back needs the unzip program; without it the case is skipped, not
        // failed.
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        // Sorting after open reverses the rows to 3, 2, 1, and the expected cells follow that
        // current order, not the query's order.
        scene.dataSet.sort(QStringLiteral("ID"), Qt::DescendingOrder);

        GridToExcel(kCaption, scene.grid);

        // A successful export shows no message at all.
        QCOMPARE(prompts.messages(), QStringList());
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        const SheetReadBack sheet(opened.first());
        QVERIFY2(sheet.has(ref), qPrintable(ref));
        QCOMPARE(sheet.cell(ref).isText(), text);
        if (text)
            QCOMPARE(sheet.text(ref), value);
        else
            QCOMPARE(sheet.text(ref).toDouble(), value.toDouble());
        QCOMPARE(sheet.cell(ref).numberFormat, numberFormat);
    }

    void gridSheetShape()
    {
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        scene.dataSet.sort(QStringLiteral("ID"), Qt::DescendingOrder);
        // Positions the cursor at the start so the test can check where the export leaves it.
        scene.dataSet.first();

        GridToExcel(kCaption, scene.grid);

        // The export walks the data set to its end and leaves it there; the test pins eof and the
        // record number it ends on.
        QVERIFY(scene.dataSet.eof());
        QCOMPARE(scene.dataSet.recNo(), 2);
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        // The workbook is written into the export folder, and its name starts with the caption and
        // a space, which is then followed by the timestamp part built by ExportFilePath.
        QCOMPARE(QFileInfo(opened.first()).absolutePath(), home.exportFolder());
        QVERIFY2(QFileInfo(opened.first()).fileName().startsWith(kCaption + u' '), qPrintable(opened.first()));
        QCOMPARE(home.files(), QStringList{QFileInfo(opened.first()).fileName()}); // no temporary left
        const SheetReadBack sheet(opened.first());
        QCOMPARE(sheet.row(1), QStringList{kCaption});
        QCOMPARE(sheet.row(2), (QStringList{QStringLiteral("编号"), QStringLiteral("金额"), QStringLiteral("数量"),
                                            QStringLiteral("时间"), QStringLiteral("备注")}));
        // Row 3 is ID 3: its NULL quantity and stamp come back as empty entries between values,
        // because the note after them is filled.
        QCOMPARE(sheet.row(3), (QStringList{QStringLiteral("B"), QStringLiteral("-0.1"), QString(), QString(), QStringLiteral("备注")}));
        QCOMPARE(sheet.row(4).mid(0, 3), (QStringList{QStringLiteral("00010001"), QString(), QStringLiteral("7")}));
        // Row 4 is ID 2: its amount is NULL, so it reads back empty, while the trailing NULL note
        // leaves no entry at all.
        QCOMPARE(sheet.row(4).size(), 4); // NULL note: nothing after the date
        QCOMPARE(sheet.lastRow, 5);
        // No sixth heading: hiding Secret shifts the later columns left instead of leaving a gap.
        QVERIFY(!sheet.has(QStringLiteral("F2")));
        // The caption is also written as the workbook's document title in its core properties.
        QVERIFY(sheet.core.contains(QStringLiteral("<dc:title>费用单据查询</dc:title>")));
    }

    void emptyTitleLeavesA1EmptyAndNamesTheFileAfterTheWindow()
    {
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;

        // With no title, A1 is left out and the file takes the window's title instead; rows stay
        // in query order, so A3 is ID 1.
        GridToExcel(QString(), scene.grid);

        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        QVERIFY2(QFileInfo(opened.first()).fileName().startsWith(kCaption + u' '), qPrintable(opened.first()));
        const SheetReadBack sheet(opened.first());
        QVERIFY(!sheet.has(QStringLiteral("A1")));
        QCOMPARE(sheet.text(QStringLiteral("A2")), QStringLiteral("编号"));
        QCOMPARE(sheet.text(QStringLiteral("A3")), QStringLiteral("00123"));
    }

    void emptyDataSetGivesTitleAndHeadings()
    {
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        // Reopened with a query that matches nothing, so the export sees an open but empty data
        // set.
        scene.dataSet.close();
        scene.dataSet.setCommandText(QStringLiteral("SELECT * FROM TExport WHERE ID < 0"));
        scene.dataSet.open();

        GridToExcel(kCaption, scene.grid);

        QCOMPARE(prompts.messages(), QStringList());
        QVERIFY(scene.dataSet.eof());
        const SheetReadBack sheet(os.targets(QStringLiteral("openDocument")).value(0));
        // Title and heading rows only, and the heading row still has all five visible columns.
        QCOMPARE(sheet.lastRow, 2);
        QCOMPARE(sheet.row(2).size(), 5);
    }

    void everyColumnHiddenGivesTheTitleOnly()
    {
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        // columns() returns a copy; each column is marked hidden in the list, and the list is set
        // back on the grid.
        QList<GridColumn> columns = scene.grid->columns();
        for (GridColumn &column : columns)
            column.hidden();
        scene.grid->setColumns(columns);

        GridToExcel(kCaption, scene.grid);

        QCOMPARE(prompts.messages(), QStringList());
        QVERIFY(scene.dataSet.eof());
        const SheetReadBack sheet(os.targets(QStringLiteral("openDocument")).value(0));
        // Only the title remains: no headings and no data cells when nothing is visible.
        QCOMPARE(sheet.cells.keys(), QStringList{QStringLiteral("A1")});
    }

    void closedDataSetIsTold()
    {
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        // A closed data set must stop the export before any file is written or any program is
        // opened.
        scene.dataSet.close();

        GridToExcel(kCaption, scene.grid);

        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("查询过程没有执行，没有数据库可以发送！")});
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(home.files(), QStringList());
    }

    void noProgramToOpenItTellsWhereTheFileIs()
    {
        HomeScope home;
        FakeOs os;
        // Makes the open call report failure, so the export must keep the file and show its path
        // in the message.
        os.startSucceeds = false;
        RecordingPrompts prompts;
        GridScene scene;

        GridToExcel(kCaption, scene.grid);

        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        // The workbook still exists after the open failure.
        QVERIFY(QFileInfo(opened.first()).isFile());
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("系统不能连接到Excel,请确认Excel是否安装！\n文件已保存在：") + opened.first()});
    }

    void titleThatNoFileNameCanHoldStillWrites_data()
    {
        QTest::addColumn<QString>("title");
        // Characters a file name cannot hold must not stop the export: the file is written under a
        // cleaned name.
        QTest::newRow("slash and colon") << "费用/部门:2026";
        QTest::newRow("every forbidden character and a tab") << "a/b\\c:d*e?f\"g<h>i|j\tk";
        QTest::newRow("300 characters") << QString(300, u'费');
        // A title of dots alone would leave no usable name once leading dots are removed.
        QTest::newRow("only dots") << "..";
    }
    void titleThatNoFileNameCanHoldStillWrites()
    {
        QFETCH(QString, title);
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;

        GridToExcel(title, scene.grid);

        QCOMPARE(prompts.messages(), QStringList());
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(QFileInfo(opened.first()).absolutePath(), home.exportFolder());
        QVERIFY(QFileInfo(opened.first()).isFile());
        // Even a 300-character title gives a name under 200 UTF-8 bytes.
        QVERIFY(QFileInfo(opened.first()).fileName().toUtf8().size() < 200);
        if (SheetReadBack::unzipAvailable())
            QCOMPARE(SheetReadBack(opened.first()).text(QStringLiteral("A1")), title); // the sheet keeps the title whole
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");

        // The expected names are the cleaned title, a space, the fixed timestamp, and ".xlsx",
        // with " (n)" before the extension when the name is taken.
        QTest::newRow("plain") << "费用分摊明细" << QStringList() << "费用分摊明细 2026-12-12 163005.xlsx";
        QTest::newRow("forbidden characters replaced") << "a/b\\c:d*e?f\"g<h>i|j" << QStringList()
                                                       << "a_b_c_d_e_f_g_h_i_j 2026-12-12 163005.xlsx";
        // The literal is split after \x01 because a hex escape takes every following hex digit,
        // and "\x01c" would be the single character 0x1C.
        QTest::newRow("control characters replaced") << "a\nb\x01" "c" << QStringList() << "a_b_c 2026-12-12 163005.xlsx";
        // Leading dots are dropped, since a name starting with a dot is hidden on Unix-like
        // systems.
        QTest::newRow("leading dots would hide the file") << "..费用" << QStringList() << "费用 2026-12-12 163005.xlsx";
        // With an empty title there is no leading space: the name starts at the timestamp.
        QTest::newRow("empty title leaves the date") << "" << QStringList() << "2026-12-12 163005.xlsx";
        // The first free number is 2, and it is inserted before the extension, after the
        // timestamp.
        QTest::newRow("taken name gets (2)") << "费用" << QStringList{QStringLiteral("费用 2026-12-12 163005.xlsx")}
                                             << "费用 2026-12-12 163005 (2).xlsx";
        QTest::newRow("taken twice gets (3)")
            << "费用" << QStringList{QStringLiteral("费用 2026-12-12 163005.xlsx"), QStringLiteral("费用 2026-12-12 163005 (2).xlsx")}
            << "费用 2026-12-12 163005 (3).xlsx";
        QTest::newRow("300 CJK characters cut to 50")
            << QString(300, u'费') << QStringList() << QString(50, u'费') + QStringLiteral(" 2026-12-12 163005.xlsx");
        // 4 UTF-8 bytes each: 37 fit in 150 bytes, and no character is cut in half.
        QTest::newRow("characters outside the BMP are cut whole")
            << QString::fromUtf8(QByteArray(300, 'x')).replace(u'x', QStringLiteral("😀")) << QStringList()
            << QString::fromUtf8(QByteArray(37, 'x')).replace(u'x', QStringLiteral("😀")) + QStringLiteral(" 2026-12-12 163005.xlsx");
    }
    void fileNames()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QTemporaryDir folder;
        // Each taken name is created as an empty file; opening for writing creates it, and the
        // QFile closes it as it goes out of scope.
        for (const QString &file : taken) {
            QFile f(folder.filePath(file));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // A fixed timestamp makes the name predictable, so only the folder contents and the title
        // vary.
        const QString path = ExportFilePath(folder.path(), title, QDateTime(QDate(2026, 12, 12), QTime(16, 30, 5)));
        QCOMPARE(path, folder.path() + u'/' + name);
    }

    void secondExportNeverOverwritesTheFirst()
    {
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;

        GridToExcel(kCaption, scene.grid);
        // Both exports run within the same second, so the second one depends on the "(2)" suffix,
        // not on the clock, to get a new name.
        GridToExcel(kCaption, scene.grid);

        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 2);
        QVERIFY(opened.at(0) != opened.at(1));
        QVERIFY(QFileInfo(opened.at(0)).isFile());
        QVERIFY(QFileInfo(opened.at(1)).isFile());
    }

    void failedWriteIsToldAndLeavesNoFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("a file has the folder's name") << "file";
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("a text too long for a cell") << "long text";
    }
    void failedWriteIsToldAndLeavesNoFile()
    {
        QFETCH(QString, how);
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        // Creates the export folder's parent, so that each case can put a file, or a read-only
        // folder, at the export folder's own path.
        QVERIFY(QDir().mkpath(QFileInfo(home.exportFolder()).absolutePath()));
        if (how == QLatin1String("long text")) {
            // 40000 characters is more than the 32767 characters a spreadsheet cell can hold, so
            // writing the sheet fails partway through.
            QVERIFY(scene.fix.exec(QStringLiteral("UPDATE TExport SET Note = '%1' WHERE ID = 2").arg(QString(40000, u'长'))));
            // Reopened so the data set reads the updated note.
            scene.dataSet.close();
            scene.dataSet.open();
        } else if (how == QLatin1String("file")) {
            // A plain file where the folder should be makes creating the folder, and so writing
            // the workbook, fail.
            QFile blocker(home.exportFolder());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(QDir().mkpath(home.exportFolder()));
            // Owner may read and enter but not write. The probe below checks whether that is
            // enforced; for root it is not, so the case is skipped after restoring write access.
            QFile::setPermissions(home.exportFolder(), QFile::ReadOwner | QFile::ExeOwner);
            QFile probe(home.exportFolder() + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(home.exportFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("folder permissions do not bind this user (root)");
            }
        }

        GridToExcel(kCaption, scene.grid);

        // Write access is restored before any check, because a failing check returns at once and
        // the folder must still be removable when the test ends.
        QFile::setPermissions(home.exportFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(prompts.messages().size(), 1);
        const QString shown = prompts.messages().first();
        // The message starts with the path that could not be written, which begins with the
        // caption in the export folder.
        QVERIFY2(shown.startsWith(QStringLiteral("导出文件失败：") + home.exportFolder() + u'/' + kCaption), qPrintable(shown));
        QVERIFY2(shown.contains(u'\n') && !shown.endsWith(u'\n'), qPrintable(shown)); // a reason follows the path
        // After a failed write nothing is opened and no partial or temporary file is left.
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(home.files(), QStringList());
    }

    void cancellingTheProgressLeavesNoFile()
    {
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        // More rows than kExportProgressRows, so the export is long enough to show its progress
        // dialog.
        GridScene scene(kExportProgressRows + 500);
        scene.window.show();
        bool sawProgress = false;
        // A zero-delay timer runs only when an event loop processes events, so it fires while the
        // export is in progress and finds the dialog if one is showing. sawProgress proves one was
        // shown.
        QTimer::singleShot(0, [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<QProgressDialog *>(widget); dialog && dialog->isVisible()) {
                    sawProgress = true;
                    dialog->cancel();
                }
            }
        });

        GridToExcel(kCaption, scene.grid);

        QVERIFY(sawProgress);
        QCOMPARE(prompts.messages(), QStringList());
        // A cancelled export opens nothing, shows no message, and removes what it had written.
        QVERIFY(os.calls.isEmpty());
        QCOMPARE(home.files(), QStringList());
    }

    void longExportRunsToTheEnd()
    {
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        // No timer here: the progress dialog is shown but left alone, and the export must finish.
        GridScene scene(kExportProgressRows + 500);

        GridToExcel(kCaption, scene.grid);

        QVERIFY(scene.dataSet.eof());
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        if (!SheetReadBack::unzipAvailable())
            return;
        const SheetReadBack sheet(opened.first());
        // One title row, one heading row, the 3 base rows and the extra rows. With N =
        // kExportProgressRows + 500 extra rows, the last sheet row is 5 + N.
        QCOMPARE(sheet.lastRow, 2 + 3 + kExportProgressRows + 500);
        // Rows are in ID order, so the last sheet row holds the highest ID, 3 + N, whose code is C
        // followed by that number.
        QCOMPARE(sheet.text(QStringLiteral("A%1").arg(sheet.lastRow)), QStringLiteral("C%1").arg(3 + kExportProgressRows + 500));
    }

    void stringTableExport()
    {
        if (!SheetReadBack::unzipAvailable())
            QSKIP("unzip is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        StringTable table;
        // Columns 0 and 2 have width 0 and are left out, so table columns 1, 3 and 4 become sheet
        // columns A, B and C.
        table.widths = {0, 80, 0, 60, 60};
        table.rows = {
            {"code", "A", "B", "C", "D"},
            {"", "部门", "隐藏", "金额", "备注"},
            {"0001", "行政部", "x", "1234.50", "00123"},
            {"0002", "财务部", "y", "-0.07", "12.5"},
            {"0003", "合计", "z", "1,234.00", "1.005"},
        };

        // The first argument names the file and fills A1; the second becomes the document title in
        // the core properties.
        QVERIFY(ExportAlignGrid(QStringLiteral("基本费用统计"), QStringLiteral("费用分摊统计"), table));

        QCOMPARE(prompts.messages(), QStringList());
        const QStringList opened = os.targets(QStringLiteral("openDocument"));
        QCOMPARE(opened.size(), 1);
        QVERIFY2(QFileInfo(opened.first()).fileName().startsWith(QStringLiteral("基本费用统计 ")), qPrintable(opened.first()));
        const SheetReadBack sheet(opened.first());
        QVERIFY(sheet.core.contains(QStringLiteral("<dc:title>费用分摊统计</dc:title>")));
        QCOMPARE(sheet.row(1), QStringList{QStringLiteral("基本费用统计")});
        // Table row 0 is skipped but keeps its place, so table row n lands on sheet row n + 2 and
        // sheet row 2 stays empty.
        QCOMPARE(sheet.row(2), QStringList()); // row 0 of the table is not exported
        QCOMPARE(sheet.row(3), (QStringList{QStringLiteral("部门"), QStringLiteral("金额"), QStringLiteral("备注")}));
        // "1234.50" becomes the number 1234.5, so the read-back value drops the trailing zero,
        // while "00123" stays text with its zeros.
        QCOMPARE(sheet.row(4), (QStringList{QStringLiteral("行政部"), QStringLiteral("1234.5"), QStringLiteral("00123")}));
        QCOMPARE(sheet.lastRow, 6);

        struct Expected {
            const char *ref;
            bool text;
            const char *numberFormat;
        };
        // Only strings with exactly two decimals and no grouping commas become numbers with format
        // "0.00"; everything else stays text.
        const Expected expected[] = {
            {"B4", false, "0.00"}, // "1234.50"
            {"B5", false, "0.00"}, // "-0.07"
            {"B6", true, ""},      // "1,234.00" is not an amount as the tables write one
            {"C4", true, ""},      // "00123"
            {"C5", true, ""},      // "12.5": one decimal
            {"C6", true, ""},      // "1.005": three decimals
        };
        // QVERIFY2 takes the cell reference as its message, so a failure names the cell that
        // differed.
        for (const Expected &e : expected) {
            const SheetCell cell = sheet.cell(QString::fromLatin1(e.ref));
            QVERIFY2(cell.isText() == e.text, e.ref);
            QVERIFY2(cell.numberFormat == QLatin1String(e.numberFormat), e.ref);
        }
        QCOMPARE(sheet.text(QStringLiteral("B5")).toDouble(), -0.07);
    }

    void convertsToCsvInASpreadsheetProgram()
    {
        // Cells are checked as a spreadsheet program computes them, after converting the workbook;
        // the case is skipped where soffice cannot be found.
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("soffice is not installed");
        HomeScope home;
        FakeOs os;
        RecordingPrompts prompts;
        GridScene scene;
        GridToExcel(kCaption, scene.grid);
        const QString book = os.targets(QStringLiteral("openDocument")).value(0);
        QTemporaryDir out;
        QProcess convert;
        // The spreadsheet program writes numbers in its own locale's way; read them in one fixed locale.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        convert.setProcessEnvironment(env);
        // Comma-separated, double quotes, UTF-8 (character set 76), whatever the locale says.
        convert.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + out.path() + QStringLiteral("/profile"),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                                out.path(), book});
        // Allows two minutes for a cold start of the spreadsheet program.
        QVERIFY(convert.waitForFinished(120000));
        // The program names the output after the workbook's base name with a .csv extension in the
        // output folder.
        QFile csv(out.filePath(QFileInfo(book).completeBaseName() + QStringLiteral(".csv")));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // The title fills only A1, but the CSV row still has five fields, hence four trailing
        // commas.
        QCOMPARE(lines.value(0).trimmed(), kCaption + QStringLiteral(",,,,"));
        QCOMPARE(lines.value(1).trimmed(), QStringLiteral("编号,金额,数量,时间,备注"));
        // Rows follow query order. The real shows as 12.5 because the sheet carries no "0.00"
        // format, and the date shows date and time from the cell's date-time format.
        QCOMPARE(lines.value(2).trimmed(), QStringLiteral("00123,12.5,3,2026-12-12 16:30:05,alpha"));
        // A date-only stamp comes out with a midnight time, and the NULL amount and note as empty
        // fields.
        QCOMPARE(lines.value(3).trimmed(), QStringLiteral("00010001,,7,2026-01-02 00:00:00,"));
    }
};

QTEST_MAIN(TestGridToExcel)
#include "tst_gridtoexcel.moc"
