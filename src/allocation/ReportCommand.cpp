/*
 * Produces one statistics table from the command line, with no window. IsReportCommand decides
 * whether the arguments ask for this path; RunReportCommand turns them into a ReportRequest and
 * opens the database. Inside one read transaction it reads the layout and fills the basic or
 * allocation table, and it lists formula failures on standard error. It then writes the table as
 * CSV, or through TableSource as a workbook or PDF. The result comes back as the exit code
 * ReportDone, ReportBadArguments or ReportUnreadable.
 */
#include "allocation/ReportCommand.h"

#include "allocation/CsvTable.h"
#include "allocation/CustCountEngine.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/grid/StringTable.h"
#include "platform/preview/AlignGridSource.h"
#include "platform/preview/GlimmerLayout.h"
#include "platform/preview/GlimmerPainter.h"
#include "platform/preview/TGlimmer.h"
#include "platform/text/SqlText.h"
#include "platform/xlsx/WorkbookWriter.h"
#include "reports/Preview.h"
#include "shell/WorkbookExport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

namespace {

const QString kWindowCaption = QStringLiteral("基本费用统计表");

// Filled only by parseArguments, which also takes `format` from the extension of `out`.
struct ReportRequest {
    bool allocation = false;
    CountPeriod period;
    bool includeSub = false;
    QString database;
    QString out;
    QString format; // "csv", "xlsx" or "pdf"
};

// What the preview and the workbook read of a computed table: the code column hidden, data
// columns right-aligned, widths from the longest text of each column.
class TableSource final : public AlignGridSource {
public:
    // Each column gets its widest estimated text plus 10, clamped to 48..240. A cell "1234567.89"
    // is 10 narrow characters, 70 + 10 = 80; a column of empty cells gets 10, raised to 48.
    TableSource(const StringTable &table, const CountLayout &layout) : m_table(table), m_layout(layout)
    {
        m_widths.resize(table.columnCount());
        for (int column = 0; column < table.columnCount(); ++column) {
            int widest = 0;
            for (int row = 0; row < table.rowCount(); ++row)
                widest = std::max(widest, textWidth(table.cell(column, row)));
            m_widths[column] = std::clamp(widest + 10, 48, 240);
        }
        // A width of -1 hides the code column; the size check keeps an empty table from indexing
        // an empty vector.
        if (layout.hideColumn0 && table.columnCount() > 0)
            m_widths[0] = -1;
    }

    int rowCount() const override { return m_table.rowCount(); }
    int columnCount() const override { return m_table.columnCount(); }
    QString cellText(int column, int row) const override { return m_table.cell(column, row); }
    // QVector::value gives 0 for a column outside the vector.
    int columnWidth(int column) const override { return m_widths.value(column); }
    Qt::Alignment columnAlignment(int column) const override
    {
        // Columns before fixedColumns hold codes and names and stay left-aligned; the rest hold
        // figures.
        return column >= m_layout.fixedColumns ? Qt::AlignRight : Qt::AlignLeft;
    }
    int defaultRowHeight() const override { return 18; }

private:
    // Screen pixels of the program's font: Chinese characters are about twice as wide as digits.
    static int textWidth(const QString &text)
    {
        int width = 0;
        for (QChar c : text)
            width += c.unicode() < 0x2E80 ? 7 : 13;
        return width;
    }

    // Held by reference: the table and the layout must outlive the source, as they do in
    // RunReportCommand.
    const StringTable &m_table;
    const CountLayout &m_layout;
    QVector<int> m_widths;
};

QDate parseDay(const QString &text)
{
    // Any other form, or an empty text, gives an invalid date, which parseArguments refuses.
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// Fills `request` from the arguments; the reason of a refusal otherwise.
QString parseArguments(const QStringList &arguments, const QString &programFolder, ReportRequest &request)
{
    QString kind, from, to;
    // Set before the loop so that a --db argument overrides it. A repeated option keeps its last
    // value.
    request.database = programFolder + QStringLiteral("DB/Data.MDB");
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &name = arguments.at(i);
        if (name == QLatin1String("--include-sub")) {
            request.includeSub = true;
            continue;
        }
        // The option decides which field takes the next argument. Anything else, a stray value
        // included, is refused.
        QString *value = name == QLatin1String("--report") ? &kind
                         : name == QLatin1String("--from") ? &from
                         : name == QLatin1String("--to")   ? &to
                         : name == QLatin1String("--db")   ? &request.database
                         : name == QLatin1String("--out")  ? &request.out
                                                           : nullptr;
        if (!value)
            return QStringLiteral("unknown argument: %1").arg(name);
        // An option that is the last argument has no value.
        if (i + 1 >= arguments.size())
            return QStringLiteral("%1 needs a value").arg(name);
        *value = arguments.at(++i);
    }
    // A missing --report leaves `kind` empty and is refused here.
    if (kind != QLatin1String("basic") && kind != QLatin1String("allocation"))
        return QStringLiteral("--report must be basic or allocation");
    request.allocation = kind == QLatin1String("allocation");
    request.period.first = parseDay(from);
    request.period.last = parseDay(to);
    if (!request.period.first.isValid() || !request.period.last.isValid())
        return QStringLiteral("--from and --to need dates written yyyy-MM-dd");
    if (request.period.first > request.period.last)
        return QStringLiteral("--from is after --to");
    // FirstPeriodDay and LastPeriodDay bound the allowed period.
    if (request.period.first < FirstPeriodDay() || request.period.last > LastPeriodDay())
        return QStringLiteral("the period must lie between %1 and %2")
            .arg(FirstPeriodDay().toString(QStringLiteral("yyyy-MM-dd")), LastPeriodDay().toString(QStringLiteral("yyyy-MM-dd")));
    if (request.out.isEmpty())
        return QStringLiteral("--out is missing");
    // Lower-cased, so "OUT.CSV" is accepted; a name without an extension gives an empty format and
    // is refused.
    request.format = QFileInfo(request.out).suffix().toLower();
    if (request.format != QLatin1String("csv") && request.format != QLatin1String("xlsx")
        && request.format != QLatin1String("pdf"))
        return QStringLiteral("--out must name a .csv, .xlsx or .pdf file");
    // Only an explicit --db with an empty value can empty the default.
    if (request.database.isEmpty())
        return QStringLiteral("--db needs a file");
    return QString();
}

// One line per failing formula, the evaluator's line break turned into a space.
QString failureLine(const CountFormulaFailure &failure)
{
    QString message = failure.message;
    // "\r\n" is replaced first, so a CR LF pair becomes one space rather than two.
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    return QStringLiteral("公式错误：职位 %1 %2，费用类别 %3 %4：%5")
        .arg(failure.funcCode, failure.funcName, failure.custCode, failure.custName, message);
}

bool writeCsv(const StringTable &table, const QString &path, QString &error)
{
    // Written beside and renamed over: a short write or a failed flush leaves no file cut short.
    const QByteArray bytes = TableToCsv(table);
    QSaveFile file(path);
    // Any failing step, from opening to committing, ends the write with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        error = file.errorString();
        return false; // an uncommitted file removes what it wrote
    }
    return true;
}

bool writeXlsx(const AlignGridSource &grid, const QString &title, const QString &path, QString &error)
{
    WorkbookWriter writer(path);
    WriteAlignGridWorkbook(writer, title, kWindowCaption, grid, {});
    if (!writer.finish()) {
        error = writer.errorString();
        return false;
    }
    return true;
}

bool writePdf(const AlignGridSource &grid, const QString &title, const QString &path, QString &error)
{
    // The table is read with the given title; FinishAlignGrid completes the description before it
    // is laid out on the default page setup.
    TfrmPreview preview; // never shown: it only turns the table into the preview's description
    preview.ReadyData3(title, grid);
    preview.Glimmer->FinishAlignGrid();
    const GlimmerLayout layout(*preview.Glimmer, GlimmerPageSetup());
    if (!writeGlimmerPdf(layout, path, {}, &error)) {
        // A failure that reports no text is taken as a cancelled write.
        if (error.isEmpty())
            error = QStringLiteral("cancelled");
        return false;
    }
    return true;
}

} // namespace

bool IsReportCommand(const QStringList &arguments)
{
    // Only whole arguments match, so "--report=basic" does not select this path.
    return arguments.contains(QStringLiteral("--report")) || arguments.contains(QStringLiteral("--help"))
        || arguments.contains(QStringLiteral("-h"));
}

QString ReportUsage()
{
    return QStringLiteral(
        "Usage: pQuoravel --report basic|allocation --from yyyy-MM-dd --to yyyy-MM-dd\n"
        "                 [--include-sub] [--db FILE] --out FILE.csv|FILE.xlsx|FILE.pdf\n"
        "\n"
        "Computes a table of the statistics window without opening a window and writes it.\n"
        "  --report basic        the basic table (基本费用统计): expenses per category and\n"
        "                        department or employee\n"
        "  --report allocation   the allocation table (费用分摊明细): each employee's share by\n"
        "                        the formula of the employee's position\n"
        "  --from, --to          the period; both days are included\n"
        "  --include-sub         departments and categories include those below them\n"
        "                        (部门包含下级费用; basic table only)\n"
        "  --db FILE             the database (default: DB/Data.MDB of the program folder)\n"
        "  --out FILE            .csv: the whole grid with the code row and column, UTF-8,\n"
        "                        comma-separated, CR LF; .xlsx: as 发送Excel; .pdf: as printed\n"
        "\n"
        "Exit codes: 0 written; 1 the database cannot be opened or read, or the file not written;\n"
        "2 bad arguments. Formulas that cannot be computed are listed on standard error and\n"
        "give 0.00, as in the window.\n");
}

int RunReportCommand(const QStringList &arguments, const QString &programFolder, QTextStream &out, QTextStream &err)
{
    // Help is answered before anything is parsed, even when other arguments are invalid.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        out << ReportUsage();
        return ReportDone;
    }
    ReportRequest request;
    const QString refusal = parseArguments(arguments, programFolder, request);
    if (!refusal.isEmpty()) {
        err << "pQuoravel: " << refusal << "\n\n" << ReportUsage();
        return ReportBadArguments;
    }

    // Declared outside the try so that the layout and fill results can be read after it.
    db::Connection connection;
    StringTable table;
    CountLayoutResult layout;
    CountFillResult fill;
    try {
        connection.setConnectionString(request.database);
        connection.open();
        // One read transaction: the table is one consistent state of the database.
        connection.beginTrans();
        layout = ReadCountLayout(connection, table);
        // The table is filled only on a usable layout; otherwise `fill` keeps its defaults.
        if (layout.outcome == CountLayoutOutcome::Ok) {
            fill = request.allocation ? FillAllocationTable(connection, layout.layout, request.period, table)
                                      : FillBasicTable(connection, layout.layout, request.period, request.includeSub, table);
        }
        // Rolled back, not committed: the command only reads. This line is reached only when
        // nothing threw.
        connection.rollbackTrans();
    } catch (const db::DbError &e) {
        err << "pQuoravel: " << db::FailureWithReason(QStringLiteral("读取数据出现错误。"), e) << "\n";
        return ReportUnreadable;
    }
    if (layout.outcome != CountLayoutOutcome::Ok) {
        err << "pQuoravel: 读取数据出现错误。\n";
        return ReportUnreadable;
    }
    // Formula failures do not stop the command: their cells hold 0.00 and the file is still
    // written.
    for (const CountFormulaFailure &failure : std::as_const(fill.formulaFailures))
        err << failureLine(failure) << "\n";
    // A department that could not be read, a database failure or a table that stopped early means
    // no file is written.
    if (!layout.failedDepartments.isEmpty() || fill.databaseFailure || !fill.complete) {
        for (const QString &department : std::as_const(layout.failedDepartments))
            err << "pQuoravel: 读取数据发生错误！" << department << "\n";
        // A table that stopped without a failure of its own stopped on a department's employees.
        const QString stopped = CountStopText(fill);
        err << "pQuoravel: " << (stopped.isEmpty() ? QStringLiteral("统计中断：读取数据出现错误。") : stopped) << "\n";
        return ReportUnreadable;
    }

    // References `table` and `layout.layout`, which live until the function returns.
    const TableSource grid(table, layout.layout);
    const QString title = CountTableTitle(request.allocation, request.period, request.includeSub);
    QString error;
    // parseArguments admits only csv, xlsx and pdf, so anything that is not csv or xlsx is written
    // as PDF.
    const bool written = request.format == QLatin1String("csv")    ? writeCsv(table, request.out, error)
                         : request.format == QLatin1String("xlsx") ? writeXlsx(grid, title, request.out, error)
                                                                   : writePdf(grid, title, request.out, error);
    if (!written) {
        // The path and the writer's error text go on separate lines.
        err << "pQuoravel: 导出文件失败：" << request.out << "\n" << error << "\n";
        return ReportUnreadable;
    }
    return ReportDone;
}
