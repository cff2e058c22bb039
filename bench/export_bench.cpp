// Speed of the spreadsheet export on 100 000 expenses x 10 columns of the large company,
// against libxlsxwriter writing the same cells with no code of ours around it:
//
//   bench_export                 on bench/data/large.db (generated on first use)
//   bench_export --db <path>     on an existing database
//   bench_export --rows N        another number of rows (default 100 000)
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "platform/os/Os.h"
#include "shell/WorkbookExport.h"
#include "shell/uPub.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Opens nothing; remembers what it was asked to open.
class QuietOs final : public Os {
public:
    // Holds the last path passed to openDocument. It stays empty when nothing asked to open a
    // document, and main reads that as "NOT written".
    QString opened;
    // Every other override returns a fixed result and starts, stops or looks up nothing.
    bool startProgram(const QString &, const QStringList &) override { return true; }
    bool openDocument(const QString &path) override
    {
        opened = path;
        return true;
    }
    bool openInBrowser(const QString &) override { return true; }
    QList<Process> processes() override { return {}; }
    bool terminateProcess(qint64) override { return false; }
    bool stopService(const QString &) override { return false; }
    bool startService(const QString &) override { return false; }
    QString resolveHost(const QString &) override { return {}; }
};

// One cell as plain C data, taken from the dataset before the clock starts.
struct PlainCell {
    // Empty comes from Null cells, which are left blank in the sheet.
    enum Kind { Empty, Number, Text, Date } kind = Empty;
    double number = 0;
    std::string text;
    // The broken-down date and time that worksheet_write_datetime takes.
    lxw_datetime date = {};
};

// Returns the cells row by row, fields.size() per row, in the order of fields. plainWrite relies
// on this order to compute rows and columns from a flat index.
std::vector<PlainCell> plainCells(db::DataSet &ds, const QStringList &fields)
{
    std::vector<PlainCell> cells;
    // Reserves recordCount × field count, for example 100 000 × 10 cells, so the vector never
    // grows while it is filled.
    cells.reserve(size_t(ds.recordCount()) * size_t(fields.size()));
    for (ds.first(); !ds.eof(); ds.next()) {
        for (const QString &name : fields) {
            const db::Field field = ds.fieldByName(name);
            // The stored cell kind at the current record and field index chooses the plain type.
            // The value itself is read through the field accessors.
            const db::Cell &cell = ds.rows().cell(ds.recNo(), field.index());
            PlainCell plain;
            switch (cell.kind) {
            case db::CellKind::Integer:
            case db::CellKind::Real:
                plain.kind = PlainCell::Number;
                plain.number = field.asFloat();
                break;
            case db::CellKind::Date:
            case db::CellKind::DateTime: {
                const QDateTime when = field.asDateTime();
                plain.kind = PlainCell::Date;
                // The seconds come from QTime::second(), which is a whole number, so any fraction
                // of a second is lost.
                plain.date = {uint16_t(when.date().year()), uint8_t(when.date().month()), uint8_t(when.date().day()),
                              uint8_t(when.time().hour()), uint8_t(when.time().minute()), double(when.time().second())};
                break;
            }
            case db::CellKind::Null:
                break;
            // Any kind not listed above is written as its string form.
            default:
                plain.kind = PlainCell::Text;
                plain.text = field.asString().toStdString();
            }
            cells.push_back(std::move(plain));
        }
    }
    return cells;
}

// The same sheet straight through libxlsxwriter.
void plainWrite(const QString &path, const std::string &title, const std::vector<std::string> &headings,
                const std::vector<PlainCell> &cells)
{
    lxw_workbook_options options = {};
    // In constant-memory mode libxlsxwriter writes rows out as it goes, so rows must be written in
    // increasing order, which the title, heading and row-major cell order give.
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    lxw_format *dateFormat = workbook_add_format(book);
    // One date format is shared by every date cell.
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");
    // Row 0 holds the title, row 1 the headings, and data starts at row 2.
    worksheet_write_string(sheet, 0, 0, title.c_str(), nullptr);
    const size_t columns = headings.size();
    for (size_t c = 0; c < columns; ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c), headings[c].c_str(), nullptr);
    for (size_t i = 0; i < cells.size(); ++i) {
        // With 10 columns, cell index 23 goes to row 2 + 23 / 10 = 4 and column 23 % 10 = 3.
        const lxw_row_t row = lxw_row_t(2 + i / columns);
        const lxw_col_t col = lxw_col_t(i % columns);
        const PlainCell &cell = cells[i];
        switch (cell.kind) {
        case PlainCell::Number:
            worksheet_write_number(sheet, row, col, cell.number, nullptr);
            break;
        case PlainCell::Text:
            worksheet_write_string(sheet, row, col, cell.text.c_str(), nullptr);
            break;
        case PlainCell::Date:
            // The const_cast is there because the library takes a non-const pointer to the date.
            worksheet_write_datetime(sheet, row, col, const_cast<lxw_datetime *>(&cell.date), dateFormat);
            break;
        case PlainCell::Empty:
            break;
        }
    }
    // Closing the workbook writes the file to disk and frees book.
    workbook_close(book);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the grid be shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    // HOME points to a temporary directory, and unsetting XDG_CONFIG_HOME makes Qt fall back to
    // HOME's .config. Files written there are removed when home goes out of scope at the end of
    // main.
    qputenv("HOME", QFile::encodeName(home.path())); // the export folder goes there
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    QuietPrompts prompts;
    Prompts::install(&prompts);
    QuietOs os;
    // With QuietOs installed, any openDocument call during the export lands in os.opened and
    // starts no program.
    Os::install(&os);
    const QStringList args = app.arguments();

    const int rows = IntOption(args, QStringLiteral("--rows"), 100000);
    const QString path = BenchDatabase(args, LargeCompany());
    if (path.isEmpty())
        return 1;

    const QString sql = QStringLiteral("Select * from TBillDetail where ID <= %1 Order by ID Desc").arg(rows);
    Print(QStringLiteral("database: %1, %2 rows: %3").arg(path).arg(rows).arg(sql));
    const QString title = QStringLiteral("费用单据查询");

    try {
        db::Connection connection;
        connection.setConnectionString(path);
        connection.open();
        db::DataSet ds(&connection);
        ds.setCommandText(sql);
        ds.open();

        DBGridEh grid;
        grid.resize(900, 600);
        // The ten columns give both the grid and the plain write their fields and headings, in the
        // same order.
        const QList<GridColumn> columns = {
            GridColumn(QStringLiteral("OcrDate"), QStringLiteral("日期"), 80).format(QStringLiteral("yyyy-MM-dd")),
            GridColumn(QStringLiteral("DepartCode"), QStringLiteral("部门编号"), 60),
            GridColumn(QStringLiteral("DepartName"), QStringLiteral("部门"), 90),
            GridColumn(QStringLiteral("EmpID"), QStringLiteral("员工编号"), 60),
            GridColumn(QStringLiteral("EmpName"), QStringLiteral("员工"), 60),
            GridColumn(QStringLiteral("CustCode"), QStringLiteral("费用编号"), 60),
            GridColumn(QStringLiteral("CustName"), QStringLiteral("费用"), 90),
            GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 70).format(QStringLiteral("0.00")),
            GridColumn(QStringLiteral("ContractNo"), QStringLiteral("合同号"), 80),
            GridColumn(QStringLiteral("Desp"), QStringLiteral("说明"), 120)};
        grid.setColumns(columns);
        grid.setDataSet(&ds);
        grid.show();

        QStringList fields;
        std::vector<std::string> headings;
        for (const GridColumn &column : columns) {
            fields.append(column.fieldName);
            headings.push_back(column.title.toStdString());
        }
        // The cells are copied out before any clock starts, so the plain time counts only
        // libxlsxwriter.
        const std::vector<PlainCell> cells = plainCells(ds, fields);
        // out holds plain.xlsx and ours.xlsx and is removed at the end of the try block.
        QTemporaryDir out;

        const double plain = Seconds([&] { plainWrite(out.filePath(QStringLiteral("plain.xlsx")), title.toStdString(), headings, cells); });
        const double plainBytes = QFileInfo(out.filePath(QStringLiteral("plain.xlsx"))).size();

        // Memory growth is measured across the inner export only.
        const double before = ResidentMb();
        bool written = false;
        const double inner = Seconds([&] {
            // The writer lives inside the lambda, so building and destroying it is counted.
            // finish's result is kept to report "written" or "FAILED".
            WorkbookWriter writer(out.filePath(QStringLiteral("ours.xlsx")));
            WriteGridWorkbook(writer, title, &grid, ExportProgress());
            written = writer.finish();
        });
        const double grown = ResidentMb() - before;
        const double oursBytes = QFileInfo(out.filePath(QStringLiteral("ours.xlsx"))).size();

        // The whole path, with its dialog answered by QuietPrompts. Whether it produced a file is
        // judged only by os.opened.
        const double whole = Seconds([&] { GridToExcel(title, &grid); });

        Print(QStringLiteral("libxlsxwriter alone      %1  (%2 MB file)").arg(Ms(plain)).arg(plainBytes / 1e6, 0, 'f', 1));
        Print(QStringLiteral("WriteGridWorkbook        %1  (%2 MB file, %3; ratio %4; resident memory grew %5 MB)")
                  .arg(Ms(inner))
                  .arg(oursBytes / 1e6, 0, 'f', 1)
                  .arg(written ? QStringLiteral("written") : QStringLiteral("FAILED"))
                  .arg(inner / plain, 0, 'f', 2)
                  .arg(grown, 0, 'f', 1));
        Print(QStringLiteral("GridToExcel with dialog  %1  (ratio %2; %3)")
                  .arg(Ms(whole))
                  .arg(whole / plain, 0, 'f', 2)
                  .arg(os.opened.isEmpty() ? QStringLiteral("NOT written") : os.opened));
        // The bar is 3 s for the whole export. For example, 3.4 s prints NO.
        Print(QStringLiteral("within 3 s: %1").arg(whole <= 3.0 ? QStringLiteral("yes") : QStringLiteral("NO")));
        // The exit code is 0 only when the whole export stays within 3 s, the inner writer
        // finished, and a document was opened; otherwise it is 2.
        return whole <= 3.0 && written && !os.opened.isEmpty() ? 0 : 2;
    } catch (const db::DbError &error) {
        Print(QStringLiteral("database error: %1").arg(error.message()));
        // A db::DbError while opening the data or exporting prints its message and exits with 1.
        return 1;
    }
}
