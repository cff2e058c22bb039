// Speed of the formula engine, as ratios measured in one run.
//
//   bench_formula                 evaluator, then the cell step on the small company
//   bench_formula --large         ... on the large company (generated on first use)
//   bench_formula --db <path>     ... on an existing database
//   bench_formula --no-db         evaluator only
//
// Generated databases go to bench/data/ (kept out of version control).
#include "BenchSupport.h"
#include "QuietPrompts.h"
#include "allocation/CalcExpress.h"
#include "allocation/CellExplanation.h"
#include "allocation/FormulaCheck.h"
#include "allocation/FormulaExpander.h"
#include "allocation/FormulaSql.h"
#include "platform/Prompts.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Results are stored into this volatile variable, so the compiler cannot drop the measured calls
// as unused.
volatile long double g_sink = 0;

// Runs `batch` (which does `perBatch` operations) until `seconds` have passed; returns the
// operations per second.
double rate(double seconds, long perBatch, const std::function<void()> &batch)
{
    using Clock = std::chrono::steady_clock;
    // One untimed batch first, so first-call costs stay out of the rate.
    batch(); // warm up
    const auto start = Clock::now();
    long operations = 0;
    double elapsed = 0;
    // The do-while times at least one batch even when seconds is 0. The last batch may run past
    // seconds, and elapsed counts that part too.
    do {
        batch();
        operations += perBatch;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);
    // For example, 40 batches of 20 000 operations in 1.52 s give about 526 000 per second.
    return operations / elapsed;
}

QString grouped(double value)
{
    // The English locale groups thousands with commas. The value is cut to an integer first, so
    // 1234567.8 prints as "1,234,567".
    return QLocale(QLocale::English).toString(qint64(value));
}

double benchEvaluator()
{
    const QString formula = QStringLiteral("(1234.50+20.00)/3.00*2.00-sqrt(4.00)");
    const std::string text = formula.toStdString();
    // A vector of 101 zeros passed to every Evaluate call.
    const std::vector<long double> zeros(101, 0.0L);
    TCalcExpress calc;
    const long batch = 20000;

    const double both = rate(1.5, batch, [&] {
        for (long i = 0; i < batch; ++i) {
            // Each iteration parses the formula again and then evaluates it.
            calc.setFormula(formula);
            g_sink = calc.Evaluate(zeros);
        }
    });
    const double parseOnly = rate(1.0, batch, [&] {
        for (long i = 0; i < batch; ++i)
            calc.setFormula(formula);
    });
    // Evaluates without parsing: calc keeps the formula set by the previous loops.
    const double evaluateOnly = rate(1.0, batch, [&] {
        for (long i = 0; i < batch; ++i)
            g_sink = calc.Evaluate(zeros);
    });
    // The C library converting the same text's numbers, and nothing else.
    const double strtoldPasses = rate(1.0, batch, [&] {
        for (long i = 0; i < batch; ++i) {
            long double sum = 0;
            // Each digit starts a number that strtold reads whole, and p jumps past it. Every
            // other character is skipped one at a time, so "-sqrt(4.00)" adds +4.00. Here sum =
            // 1234.5 + 20 + 3 + 2 + 4 = 1263.5.
            for (const char *p = text.c_str(); *p;) {
                if (*p >= '0' && *p <= '9') {
                    char *end = nullptr;
                    sum += std::strtold(p, &end);
                    p = end;
                } else {
                    ++p;
                }
            }
            g_sink = sum;
        }
    });

    Print(QStringLiteral("formula: %1").arg(formula));
    // The bar is one million parses and evaluations per second, checked against the combined rate.
    Print(QStringLiteral("  parse + evaluate     %1 per second  (bar: 1,000,000)  %2")
              .arg(grouped(both), 12)
              .arg(both >= 1e6 ? QStringLiteral("reached") : QStringLiteral("NOT reached")));
    Print(QStringLiteral("  parse only           %1 per second").arg(grouped(parseOnly), 12));
    Print(QStringLiteral("  evaluate only        %1 per second").arg(grouped(evaluateOnly), 12));
    Print(QStringLiteral("  strtold of its 5 numbers %1 passes per second").arg(grouped(strtoldPasses), 8));
    // How many strtold passes fit in the time of one parse and evaluation. For example, 5e6 / 1e6
    // prints 5.00.
    Print(QStringLiteral("  cost of parse + evaluate / cost of strtold over the same text = %1")
              .arg(strtoldPasses / both, 0, 'f', 2));
    return both;
}

struct Codes {
    QStringList employees;
    QStringList categories;
    QDate first;
    QDate last;
};

// Runs sql and returns the first column of every row as text, or an empty list when there are no
// rows. Errors from the dataset are not caught here.
QStringList column(db::Connection &connection, const QString &sql)
{
    db::DataSet ds(&connection);
    ds.setCommandText(sql);
    ds.open();
    QStringList values;
    for (ds.first(); !ds.eof(); ds.next())
        values << ds.field(0).asString();
    return values;
}

void benchCells(const QString &path, double evaluatorRate)
{
    db::Connection connection;
    connection.setConnectionString(path);
    try {
        // Only a failure to open the connection is caught here; it prints a message and returns.
        connection.open();
    } catch (const db::DbError &e) {
        Print(QStringLiteral("cannot open %1: %2").arg(path, e.message()));
        return;
    }
    Codes codes;
    codes.employees = column(connection, QStringLiteral("Select Code from TEmployee Where ZZStu=1 Order By Code"));
    codes.categories = column(connection, QStringLiteral("Select TypeCode from TCustClass Order By TypeCode"));
    // Only the number of department rows is kept.
    const int departments = column(connection, QStringLiteral("Select TypeCode from TEmpClass")).size();
    const QString lastDay = column(connection, QStringLiteral("Select Max(OcrDate) from TBillDetail")).value(0);
    codes.last = QDate::fromString(lastDay.left(10), Qt::ISODate);
    // The period runs from the 1st of the month of the latest expense to that expense's day. For
    // example, a latest expense on the 17th gives the 1st to the 17th of that month.
    codes.first = QDate(codes.last.year(), codes.last.month(), 1);
    const int expenses = column(connection, QStringLiteral("Select Count(*) from TBillDetail")).value(0).toInt();
    // An empty TBillDetail gives a null Max, hence an invalid date, and the run stops here like
    // one with no active employees or categories.
    if (codes.employees.isEmpty() || codes.categories.isEmpty() || !codes.last.isValid()) {
        Print(QStringLiteral("%1 holds no company to measure").arg(path));
        return;
    }
    Print(QStringLiteral("database: %1 (%2 departments, %3 active employees, %4 categories, %5 expenses), period %6 to %7")
              .arg(path)
              .arg(departments)
              .arg(codes.employees.size())
              .arg(codes.categories.size())
              .arg(expenses)
              .arg(codes.first.toString(Qt::ISODate), codes.last.toString(Qt::ISODate)));

    // The check of every stored formula, and the explanation of one cell with a formula.
    QVector<FormulaPairIssue> issues;
    const int formulas = column(connection, QStringLiteral("Select Count(*) from TFormula")).value(0).toInt();
    const double checkSeconds = Seconds([&] { issues = CheckAllFormulas(connection); });
    Print(QStringLiteral("check of all formulas (%1 stored, %2 pairs listed):%3")
              .arg(formulas)
              .arg(issues.size())
              .arg(Ms(checkSeconds)));
    // Takes the active employee whose function has the longest stored formula, as one
    // "code|category" text that is then split. No row, or a code holding '|', gives other than two
    // parts, and the explanation is skipped.
    const QStringList pair = column(connection, QStringLiteral(
        "Select e.Code || '|' || f.CustTypeCode from TEmployee e, TFormula f Where e.ZZStu=1 And e.FuncCode=f.FuncCode "
        "And f.Formula<>'' Order By length(f.Formula) Desc Limit 1")).value(0).split(u'|');
    if (pair.size() == 2) {
        AllocationCellExplanation explained;
        const double explainSeconds =
            Seconds([&] { explained = ExplainAllocationCell(connection, {codes.first, codes.last}, pair[0], pair[1]); });
        Print(QStringLiteral("explanation of one cell (%1 tokens):%2").arg(explained.tokens.size()).arg(Ms(explainSeconds)));
    }

    FormulaExpander expander(&connection);
    // The expander uses the same period as the explanation above.
    expander.setPeriod(codes.first, codes.last);

    // Walk the table column by column, as the statistics window does.
    long index = 0;
    long evaluated = 0;
    long cells = 0;
    const long pairs = long(codes.employees.size()) * codes.categories.size();
    // index carries over between batches and the warm-up, so later batches reach new pairs until
    // it wraps modulo pairs. With 12 categories, index 25 is employee 25 / 12 = 2 and category 25
    // % 12 = 1.
    const double cellRate = rate(3.0, 200, [&] {
        for (int i = 0; i < 200; ++i, ++index) {
            const long pair = index % pairs;
            const FormulaExpander::Cell cell =
                expander.CalcCell(codes.employees[int(pair / codes.categories.size())],
                                  codes.categories[int(pair % codes.categories.size())]);
            ++cells;
            // Counts the cells whose outcome is Evaluated, for the percentage printed below.
            if (cell.outcome == FormulaExpander::CellOutcome::Evaluated)
                ++evaluated;
        }
    });

    // The token names the first employee's code cut to 8 characters and the last category code.
    // The dataset query below uses the same two values.
    const QString token = QStringLiteral("{COUNT %1:x %2:y").arg(codes.employees[0].left(8), codes.categories.last());
    const double preparedRate = rate(1.0, 200, [&] {
        for (int i = 0; i < 200; ++i)
            g_sink = expander.GetValue0(token);
    });
    // The same query as a fresh statement text each time, through a dataset.
    db::DataSet ds(&connection);
    const QString sql = CountTokenSql(codes.employees[0].left(8), codes.categories.last(), codes.first, codes.last);
    const double textRate = rate(1.0, 200, [&] {
        for (int i = 0; i < 200; ++i) {
            // Each query closes the dataset, sets the statement text again and reopens it, so
            // every run starts from text.
            ds.close();
            ds.setCommandText(sql);
            ds.open();
            g_sink = ds.field(0).asFloat();
        }
    });

    // One row per department and per active employee, one column per category. For example, 12 ×
    // (5 + 40) = 540 cells.
    const long tableCells = long(codes.categories.size()) * (departments + codes.employees.size());
    Print(QStringLiteral("  allocation cells     %1 per second  (%2% of them evaluated a formula)")
              .arg(grouped(cellRate), 12)
              .arg(cells ? 100.0 * evaluated / cells : 0.0, 0, 'f', 0));
    Print(QStringLiteral("  money token query    %1 per second, prepared").arg(grouped(preparedRate), 12));
    Print(QStringLiteral("  money token query    %1 per second, statement text through a dataset").arg(grouped(textRate), 12));
    Print(QStringLiteral("  prepared / text = %1;  cell / (parse + evaluate) cost = %2")
              .arg(preparedRate / textRate, 0, 'f', 2)
              .arg(evaluatorRate / cellRate, 0, 'f', 1));
    // The estimate is cells over rate. For example, 540 cells at 270 per second print about 2.0 s.
    Print(QStringLiteral("  whole allocation table: %1 cells, about %2 s at this rate")
              .arg(tableCells)
              .arg(tableCells / cellRate, 0, 'f', 1));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QuietPrompts quiet; // should a generated formula not parse
    Prompts::install(&quiet);
    const QStringList args = app.arguments();

    // The evaluator always runs first, even with --no-db, and its rate feeds the cell cost ratio.
    const double evaluatorRate = benchEvaluator();
    if (args.contains(QLatin1String("--no-db")))
        return 0;

    // --large picks the large company, otherwise the small one.
    const QString path = BenchDatabase(args, args.contains(QLatin1String("--large")) ? LargeCompany() : SmallCompany());
    if (path.isEmpty())
        return 1;
    benchCells(path, evaluatorRate);
    // The prompt handler is uninstalled before main returns, while quiet still exists.
    Prompts::install(nullptr);
    return 0;
}
