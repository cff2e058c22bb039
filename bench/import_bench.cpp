// Speed of the import of expenses from a CSV file, against the plain insert of the same rows:
//
//   bench_import                  100 000 rows into the large company (generated in bench/data/
//                                 on first use), the file in GBK as a Chinese spreadsheet saves it
//   bench_import --db <path>      into a copy of an existing database
//   bench_import --rows N         N rows instead of 100 000
//   bench_import --small          into the small company instead
//
// The import is timed whole, as the wizard runs it: reading and decoding the file, finding its
// separator, splitting it, checking every row against the master data, looking for stored
// duplicates, and storing in one transaction. The floor is the insert of the same finished
// rows through the sqlite3 C API in one transaction, on a second copy of the same database,
// with SQLite's default page cache and with the import's larger one.
#include "BenchSupport.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Values.h"
#include "platform/text/Gbk.h"
#include "records/CsvFile.h"
#include "records/ExpenseImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <random>

namespace {

struct Master {
    QStringList departCodes, departTexts; // a unique name where there is one, else the code
    QHash<QString, QStringList> employees; // department code -> employee names (unique there) or codes
    QStringList categoryTexts;
    QDate last;
};

// The master data as a user's file would name it: by name where a name is unique, else by code.
Master readMaster(const QString &path)
{
    Master m;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    auto rows = [db](const char *sql) {
        QList<QStringList> out;
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList r;
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                r << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, c)));
            out << r;
        }
        sqlite3_finalize(s);
        return out;
    };
    for (const QStringList &r : rows("SELECT TypeCode, CASE WHEN (SELECT Count(*) FROM TEmpClass b WHERE b.TypeName = a.TypeName) = 1"
                                     " THEN TypeName ELSE TypeCode END FROM TEmpClass a ORDER BY TypeCode")) {
        m.departCodes << r[0];
        m.departTexts << r[1];
    }
    for (const QStringList &r : rows("SELECT TypeCode, CASE WHEN (SELECT Count(*) FROM TEmployee b WHERE b.TypeCode = a.TypeCode"
                                     " AND b.UserName = a.UserName) = 1 THEN UserName ELSE Code END FROM TEmployee a"))
        m.employees[r[0]] << r[1];
    for (const QStringList &r : rows("SELECT CASE WHEN (SELECT Count(*) FROM TCustClass b WHERE b.TypeName = a.TypeName) = 1"
                                     " THEN TypeName ELSE TypeCode END FROM TCustClass a ORDER BY TypeCode"))
        m.categoryTexts << r[0];
    const QList<QStringList> last = rows("SELECT substr(Max(OcrDate), 1, 10) FROM TBillDetail");
    m.last = last.isEmpty() ? QDate::currentDate() : QDate::fromString(last[0][0], Qt::ISODate);
    if (!m.last.isValid())
        m.last = QDate::currentDate();
    sqlite3_close(db);
    return m;
}

// A spreadsheet's CSV of `count` expenses of the last year: dates in the three written forms and
// as serial numbers, quoted counterparties with commas, remarks with line breaks.
QByteArray makeFile(const Master &m, int count)
{
    std::mt19937 random(7);
    auto pick = [&random](qsizetype n) { return qsizetype(random() % quint32(n)); };
    QString text = QStringLiteral("日期,部门,职员,费用类别,金额,合同编号,目标单位,支付方式,备注\r\n");
    const QStringList pays{"现金", "转账", "信用卡", "微信"};
    for (int i = 0; i < count; ++i) {
        const QDate day = m.last.addDays(-qint64(pick(365)));
        QString date;
        switch (i % 4) {
        case 0: date = day.toString(QStringLiteral("yyyy-MM-dd")); break;
        case 1: date = day.toString(QStringLiteral("yyyy/M/d")); break;
        case 2: date = day.toString(QStringLiteral("yyyy.M.d")); break;
        default: date = QString::number(QDate(1899, 12, 30).daysTo(day)); break;
        }
        const qsizetype d = pick(m.departCodes.size());
        const QStringList staff = m.employees.value(m.departCodes[d]);
        const QString emp = staff.isEmpty() || i % 5 == 0 ? QString() : staff[pick(staff.size())];
        const qint64 cents = 100 + pick(200000);
        text += QStringLiteral("%1,%2,%3,%4,%5.%6,%7,\"供应商%8，有限公司, 分部\",%9,\"第%10笔\n导入\"\r\n")
                    .arg(date, m.departTexts[d], emp, m.categoryTexts[pick(m.categoryTexts.size())])
                    .arg(cents / 100)
                    .arg(cents % 100, 2, 10, QChar(u'0'))
                    .arg(i % 3 ? QString() : QStringLiteral("BX-%1").arg(i))
                    .arg(pick(500))
                    .arg(pays[pick(pays.size())])
                    .arg(i);
    }
    return ToGbk(text);
}

// The same finished rows through the sqlite3 C API, in one transaction.
// With `largeCache` the page cache is the import's 128 MB instead of SQLite's default.
double plainInsert(const QString &path, const std::vector<ImportRow> &rows, bool largeCache)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (largeCache)
        sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr);
    const double s = Seconds([&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, Desp, DepartName, EmpName,"
                           " CustName, ContractNo, Provider, PayStyle) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                           -1, &insert, nullptr);
        for (const ImportRow &row : rows) {
            const ExpenseRecord &r = row.record;
            const QByteArray texts[] = {db::dateTimeToText(r.ocrDate).toUtf8(), r.departCode.toUtf8(), r.empCode.toUtf8(),
                                        r.custCode.toUtf8(), r.desp.toUtf8(), r.departName.toUtf8(), r.empName.toUtf8(),
                                        r.custName.toUtf8(), r.contractNo.toUtf8(), r.provider.toUtf8(), r.payStyle.toUtf8()};
            const int places[] = {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12};
            for (int k = 0; k < 11; ++k)
                sqlite3_bind_text(insert, places[k], texts[k].constData(), int(texts[k].size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 5, r.total);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    sqlite3_close(db);
    return s;
}

bool copyOf(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = IntOption(args, QStringLiteral("--rows"), 100000);
    const QString path = BenchDatabase(args, args.contains(QStringLiteral("--small")) ? SmallCompany() : LargeCompany());
    if (path.isEmpty())
        return 1;
    const QString forImport = QDir::temp().filePath(QStringLiteral("bench_import_a.db"));
    const QString forPlain = QDir::temp().filePath(QStringLiteral("bench_import_b.db"));
    const QString csv = QDir::temp().filePath(QStringLiteral("bench_import.csv"));
    if (!copyOf(path, forImport) || !copyOf(path, forPlain)) {
        Print(QStringLiteral("cannot copy %1").arg(path));
        return 1;
    }
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly) || file.write(makeFile(readMaster(path), count)) < 0) {
            Print(QStringLiteral("cannot write %1").arg(csv));
            return 1;
        }
    }
    const long before = [&] {
        long rows = 0;
        PlainScan(forImport, QStringLiteral("SELECT ID FROM TBillDetail"), rows);
        return rows;
    }();

    db::Connection connection;
    connection.setConnectionString(forImport);
    std::vector<ImportRow> rows;
    qsizetype stored = 0, faulty = 0, duplicates = 0;
    double read = 0, check = 0, duplicate = 0, store = 0;
    try {
        connection.open();
        ExpenseImport import(&connection);
        QList<QStringList> records;
        read = Seconds([&] {
            QFile file(csv);
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            const CsvFormat format = DetectCsvFormat(bytes);
            if (LooksBinary(bytes) || format.encoding != CsvEncoding::Gbk)
                Print(QStringLiteral("the file was not read as GBK text"));
            records = ParseCsv(DecodeCsv(bytes, format.encoding), format.separator);
        });
        check = Seconds([&] {
            import.loadMasterData();
            rows = import.checkRows(records.mid(1), ProposeImportMapping(records.first()), QTime(9, 30));
        });
        duplicate = Seconds([&] { import.markDuplicates(rows); });
        for (const ImportRow &r : rows) {
            faulty += r.hasError();
            duplicates += r.duplicate;
        }
        if (faulty == 0)
            store = Seconds([&] { stored = import.store(rows); });
    } catch (const db::DbError &e) {
        Print(QStringLiteral("import failed: %1").arg(e.message()));
        return 1;
    }
    connection.close();
    const double plain = plainInsert(forPlain, rows, false);
    if (!copyOf(path, forPlain)) {
        Print(QStringLiteral("cannot copy %1").arg(path));
        return 1;
    }
    const double plainCached = plainInsert(forPlain, rows, true);
    const double total = read + check + duplicate + store;

    Print(QStringLiteral("import of %1 rows into %2 (%3 expenses stored before): %4 stored, %5 faulty, %6 duplicates")
              .arg(count).arg(QFileInfo(path).fileName()).arg(before).arg(stored).arg(faulty).arg(duplicates));
    Print(QStringLiteral("  read, decode, split  %1").arg(Ms(read)));
    Print(QStringLiteral("  check the rows       %1").arg(Ms(check)));
    Print(QStringLiteral("  stored duplicates    %1").arg(Ms(duplicate)));
    Print(QStringLiteral("  store (one trans.)   %1").arg(Ms(store)));
    Print(QStringLiteral("  import, whole        %1   (at most 5000 ms)").arg(Ms(total)));
    Print(QStringLiteral("  plain sqlite3 insert %1").arg(Ms(plain)));
    Print(QStringLiteral("  plain, 128 MB cache  %1").arg(Ms(plainCached)));
    Print(QStringLiteral("  ratio store / plain  %1   (%2 to the plain insert with the same cache)")
              .arg(store / plain, 0, 'f', 2).arg(store / plainCached, 0, 'f', 2));
    Print(QStringLiteral("  ratio whole / plain  %1   (%2)").arg(total / plain, 0, 'f', 2).arg(total / plainCached, 0, 'f', 2));
    QFile::remove(forImport);
    QFile::remove(forPlain);
    QFile::remove(csv);
    return faulty == 0 && stored == count && total <= 5.0 ? 0 : 2;
}
