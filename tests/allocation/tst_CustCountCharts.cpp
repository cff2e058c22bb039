/*
 * Tests that CustCountCharts draws a stacked bar chart per department and a pie of categories from
 * a filled cost table, rebuilds when the depth changes, saves a PNG through the file prompt,
 * prints both charts to PDF and, on request, writes screenshots. initTestCase builds one
 * small-company database and fills m_basic for March 2024 once, and every test reads that table or
 * a copy of it. The helpers below return nullptr or an empty list when a chart is not shaped as
 * expected, so each test verifies their result before using it.
 */
#include "CountFixture.h"
#include "ModalDriver.h"
#include "RecordingPrompts.h"
#include "allocation/CustCountCharts.h"
#include "platform/ProgramPrinter.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Null when the bar chart holds no series, several series, or a single series that is not a
// stacked bar series.
QStackedBarSeries *barsOf(const CustCountCharts &charts)
{
    const QList<QAbstractSeries *> series = charts.barChart()->series();
    return series.size() == 1 ? qobject_cast<QStackedBarSeries *>(series.first()) : nullptr;
}

QPieSeries *pieOf(const CustCountCharts &charts)
{
    const QList<QAbstractSeries *> series = charts.pieChart()->series();
    return series.size() == 1 ? qobject_cast<QPieSeries *>(series.first()) : nullptr;
}

// Categories of the first horizontal category axis; an empty list when there is none, so
// comparisons fail instead of crashing.
QStringList axisNames(const CustCountCharts &charts)
{
    for (QAbstractAxis *axis : charts.barChart()->axes(Qt::Horizontal))
        if (auto *categories = qobject_cast<QBarCategoryAxis *>(axis))
            return categories->categories();
    return {};
}

// The text of a PDF, as pdftotext reads it, with the radicals it reads for some characters
// (⽤ for 用) folded back; full-width punctuation folds to ASCII with them.
QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // After 30 seconds without finishing, the text is empty, so every contains() check on it fails
    // and prints the empty text.
    if (!process.waitForFinished(30000))
        return {};
    // NFKC is what folds the radicals and full-width punctuation; printsBothCharts folds its
    // expected titles the same way so both sides compare alike.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

} // namespace

class TestCustCountCharts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void chartsShowTheFigures();
    void depthChoiceRebuilds();
    void negativeCategoryLeftOutOfThePie();
    void savePicture_data();
    void savePicture();
    void printsBothCharts();
    void printDialogCancelledPrintsNothing();
    void demonstrationScreenshots();

private:
    // Held for the whole test case, so the connection used by initTestCase outlives every test.
    std::unique_ptr<DbFixture> m_small;
    CountLayout m_layout;
    StringTable m_basic; // exact cells, March 2024
};

void TestCustCountCharts::initTestCase()
{
    m_small = std::make_unique<DbFixture>();
    QVERIFY2(m_small->folder.isValid(), qPrintable(m_small->folder.error()));
    QVERIFY(FillSmallCompany(*m_small));
    // The layout is read first because FillBasicTable needs it to place the March 2024 figures in
    // m_basic.
    const CountLayoutResult layout = ReadCountLayout(*m_small->connection(), m_basic);
    QCOMPARE(layout.outcome, CountLayoutOutcome::Ok);
    m_layout = layout.layout;
    QVERIFY(FillBasicTable(*m_small->connection(), m_layout, kMarch2024, false, m_basic).complete);
}

// The bars and slices drawn are the derived figures: a set per category holding an amount, a
// bar per department, slices of the positive categories.
void TestCustCountCharts::chartsShowTheFigures()
{
    CustCountCharts charts;
    charts.setTable(m_basic, m_layout, false, false);
    QCOMPARE(axisNames(charts), (QStringList{"IT部", "销售部", "总经办"}));
    QStackedBarSeries *bars = barsOf(charts);
    QVERIFY(bars);
    // Collects only the non-zero amounts as label@department=amount with two decimals; 40.00 plus
    // 110.50 gives the 150.50 the title must carry.
    QStringList drawn;
    for (QBarSet *set : bars->barSets())
        for (int d = 0; d < set->count(); ++d)
            if (set->at(d) != 0)
                drawn << set->label() + u'@' + axisNames(charts).value(d) + u'=' + QString::number(set->at(d), 'f', 2);
    QCOMPARE(drawn, (QStringList{"差旅费@总经办=40.00", "管理费用@总经办=110.50"}));
    QVERIFY(charts.barChart()->title().contains(QStringLiteral("合计 150.50")));

    QPieSeries *pie = pieOf(charts);
    QVERIFY(pie);
    // Two slices because both categories are positive here, in the same order as the bar sets.
    QCOMPARE(pie->count(), 2);
    QCOMPARE(pie->slices().at(0)->value(), 40.0);
    QCOMPARE(pie->slices().at(1)->value(), 110.5);
}

void TestCustCountCharts::depthChoiceRebuilds()
{
    CustCountCharts charts;
    charts.setTable(m_basic, m_layout, false, false);
    // Changing the combo alone must rebuild; index 1 is expected to map to OneLevelDown.
    charts.cboDepth->setCurrentIndex(1);
    QCOMPARE(charts.depth(), ChartDepth::OneLevelDown);
    QCOMPARE(axisNames(charts), (QStringList{"IT部", "销售部", "总经办（本级）", "财务组"}));
    // Going one level down splits 总经办 into its own level and 财务组 but leaves the total at 15050
    // cents, that is 150.50.
    QCOMPARE(charts.data().totalCents(), qint64(15050));
    charts.cboDepth->setCurrentIndex(0);
    QCOMPARE(axisNames(charts), (QStringList{"IT部", "销售部", "总经办"}));
    // A new table keeps the depth chosen.
    charts.setDepth(ChartDepth::OneLevelDown);
    charts.setTable(m_basic, m_layout, false, true);
    QCOMPARE(charts.depth(), ChartDepth::OneLevelDown);
    QCOMPARE(charts.data().departments.size(), 4);
}

void TestCustCountCharts::negativeCategoryLeftOutOfThePie()
{
    StringTable table = m_basic;
    const QList<int> columns = ColumnsTitled(table, m_layout, QStringLiteral("--艾伦"));
    QVERIFY(!columns.isEmpty());
    // The 差旅费 column held zero for row 0002, so 差旅费 becomes 40.00 - 500.00 = -460.00 and drops out
    // of the pie, leaving 管理费用 as the only slice.
    table.setCell(columns.first(), RowOf(table, m_layout, QStringLiteral("0002")), QStringLiteral("-500.00"));
    CustCountCharts charts;
    charts.setTable(table, m_layout, false, false);
    QPieSeries *pie = pieOf(charts);
    QVERIFY(pie);
    QCOMPARE(pie->count(), 1);
    QCOMPARE(pie->slices().first()->label().section(u' ', 0, 0), QStringLiteral("管理费用"));
    QVERIFY2(charts.pieChart()->title().endsWith(QStringLiteral("（未含负数：差旅费）")),
             qPrintable(charts.pieChart()->title()));
    // The bars keep the negative amount: the total is the table's.
    QCOMPARE(FormatCents(charts.data().totalCents()), QStringLiteral("-349.50"));
}

void TestCustCountCharts::savePicture_data()
{
    QTest::addColumn<QString>("answer"); // file name chosen, "" when the dialog is cancelled
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file chosen") << "charts.png" << true << "";
    QTest::newRow("cancelled") << "" << false << "";
    // Only the message's prefix is compared, because the reason that follows comes from the failed
    // write.
    QTest::newRow("a folder that does not exist") << "missing/charts.png" << false << "保存图片失败：";
}

void TestCustCountCharts::savePicture()
{
    QFETCH(QString, answer);
    QFETCH(bool, written);
    QFETCH(QString, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty answer becomes a null path, which the queued prompt hands back as a cancelled
    // dialog.
    const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
    RecordingPrompts prompts;
    // The single queued answer is consumed by the save prompt that the click opens.
    prompts.fileAnswers.enqueue(path);
    CustCountCharts charts;
    charts.resize(1000, 500);
    charts.setTable(m_basic, m_layout, false, false);
    QTest::mouseClick(charts.btnSavePicture, Qt::LeftButton);

    const QList<RecordingPrompts::Shown> asked = prompts.shown;
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().kind, QStringLiteral("saveFile"));
    QCOMPARE(asked.first().file.title, QStringLiteral("保存图片"));
    QCOMPARE(asked.first().file.fileName, QStringLiteral("基本费用统计图表.png"));
    QCOMPARE(asked.first().file.defaultSuffix, QStringLiteral("png"));
    // For the cancelled row the null path never exists, so written=false holds without any file
    // being touched.
    QCOMPARE(QFileInfo::exists(path), written);
    if (written) {
        const QImage image(path, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() > 500 && image.height() > 300);
    }
    // value(0) is empty when nothing was shown, and left(0) of it matches the empty expected
    // message; the next check then rules out any extra message.
    QCOMPARE(prompts.messages().value(0).left(message.size()), message);
    QCOMPARE(prompts.messages().isEmpty(), message.isEmpty());
}

void TestCustCountCharts::printsBothCharts()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("charts.pdf"));
    // Prints straight to a PDF file, so no print dialog is involved and pdftotext can read the
    // result.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    CustCountCharts charts;
    charts.resize(1000, 500);
    charts.setTable(m_basic, m_layout, false, false);
    charts.show(); // printed from its page, where it is shown
    QVERIFY(QTest::qWaitForWindowExposed(&charts));
    QVERIFY(charts.printCharts(printer));
    const QString text = pdfText(path);
    // Both titles must appear in one document, showing that the bar and pie charts are printed
    // together.
    for (const QString &title : {QStringLiteral("基本费用统计：各部门费用（合计 150.50）"), QStringLiteral("基本费用统计：费用类别构成")})
        QVERIFY2(text.contains(title.normalized(QString::NormalizationForm_KC)), qPrintable(text));
}

void TestCustCountCharts::printDialogCancelledPrintsNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("charts.pdf"));
    // Points ProgramPrinter's output at path so the last check can tell whether anything was
    // printed.
    ProgramPrinter().setOutputFormat(QPrinter::PdfFormat);
    ProgramPrinter().setOutputFileName(path);
    CustCountCharts charts;
    charts.setTable(m_basic, m_layout, false, false);
    ModalDriver driver;
    // Rejects the print dialog as soon as it opens, which is the cancel this test covers.
    driver.whenOpens<QPrintDialog>([](QPrintDialog *dialog) { dialog->reject(); });
    QTest::mouseClick(charts.btnPrint, Qt::LeftButton);
    QVERIFY(driver.seen());
    QCOMPARE(driver.title(), QStringLiteral("打印图表"));
    QVERIFY(!QFileInfo::exists(path));
}

// Pictures of both charts on the demonstration company, for the help page and for a look;
// written only when QUORAVEL_SHOTS names a folder.
void TestCustCountCharts::demonstrationScreenshots()
{
    const QString folder = qEnvironmentVariable("QUORAVEL_SHOTS");
    if (folder.isEmpty())
        QSKIP("QUORAVEL_SHOTS is not set");
    // mkpath also succeeds when the folder already exists.
    QVERIFY(QDir().mkpath(folder));
    DbFixture demo(TempProgramFolder::WithDemoData);
    QVERIFY(demo.folder.isValid());
    // A period wide enough to take in every dated record of the demonstration data.
    const CountPeriod period{QDate(2000, 1, 1), QDate(2100, 12, 31)};
    StringTable basic, allocation;
    const CountLayoutResult layout = ReadCountLayout(*demo.connection(), basic);
    QCOMPARE(layout.outcome, CountLayoutOutcome::Ok);
    // Copied after ReadCountLayout has shaped basic and before it is filled, so both tables start
    // from the same empty layout.
    allocation = basic;
    QVERIFY(FillBasicTable(*demo.connection(), layout.layout, period, false, basic).complete);
    QVERIFY(FillAllocationTable(*demo.connection(), layout.layout, period, allocation).complete);

    CustCountCharts charts;
    charts.resize(1280, 600);
    charts.show();
    QVERIFY(QTest::qWaitForWindowExposed(&charts));
    struct Shot {
        const char *name;
        const StringTable *table;
        bool allocation;
        ChartDepth depth;
    };
    const Shot shots[] = {{"basic-top.png", &basic, false, ChartDepth::TopLevel},
                          {"basic-down.png", &basic, false, ChartDepth::OneLevelDown},
                          {"allocation-top.png", &allocation, true, ChartDepth::TopLevel}};
    for (const Shot &shot : shots) {
        // Depth is set before the table, so each picture is built once with the wanted depth.
        charts.setDepth(shot.depth);
        charts.setTable(*shot.table, layout.layout, shot.allocation, false);
        // Gives the rebuilt charts time to paint before grab() takes the picture.
        QTest::qWait(50);
        QVERIFY(charts.grab().save(QDir(folder).filePath(QString::fromLatin1(shot.name))));
    }
}

QTEST_MAIN(TestCustCountCharts)
#include "tst_CustCountCharts.moc"
