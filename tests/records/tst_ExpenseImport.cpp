// The import of expenses without a window: reading CSV bytes in each encoding and with each
// separator, the date and amount forms, the columns proposed from headings, every kind of row
// error with its reason, matching by code and name, duplicates, the limit warning, all or
// nothing under a failure in the middle, and a file of 100 000 rows.
#include "DbFixture.h"

#include "platform/db/DbError.h"
#include "platform/text/Gbk.h"
#include "records/CsvFile.h"
#include "records/ExpenseImport.h"

#include <QtTest>

using Records = QList<QStringList>;
// Registering CsvEncoding and Records lets the data tables carry them: QTest::addColumn and QFETCH
// need a declared meta type for every column type they hold.
Q_DECLARE_METATYPE(CsvEncoding)
Q_DECLARE_METATYPE(Records)

namespace {

// Two departments share a name, two employees of one department share a name, two categories
// share a name; 张三 works in two departments.
void addMasterData(DbFixture &fx)
{
    // Departments 0003 and 0004 share the name 华东组, so that name alone cannot pick a department,
    // while its codes still can.
    QVERIFY(fx.exec("Insert into TEmpClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values"
                    "('0001','','行政部',0),('0002','','销售部',0),('0003','','华东组',0),('0004','','华东组',0)"));
    // Only 张三 of 0001 has a limit (500); both 王五 of 0001 have limit 0; a second 张三 sits in 0002,
    // so the name 张三 resolves only within a department.
    QVERIFY(fx.exec("Insert into TEmployee (Code, UserName, TypeCode, FuncCode, MaxLimit, ZZStu) Values"
                    "('00010001','张三','0001','01',500,1),('00010002','王五','0001','01',0,1),"
                    "('00010003','王五','0001','01',0,1),('00020001','张三','0002','01',0,1)"));
    // The two level-1 children 00010001 and 00020001 are both called 其他, under 办公费 and 差旅费, so 其他
    // needs its code while the top-level names stay unique.
    QVERIFY(fx.exec("Insert into TCustClass (TypeCode, ParTypeCode, TypeName, nLeveal) Values"
                    "('0001','','办公费',0),('00010001','0001','其他',1),('0002','','差旅费',0),('00020001','0002','其他',1)"));
}

// Maps field i to column i, which matches the column order that row() builds, so checkRows reads
// each record as given.
ImportMapping identity()
{
    ImportMapping m;
    for (int i = 0; i < kImportFieldCount; ++i)
        m[size_t(i)] = i;
    return m;
}

// One data row: date, department, employee, category, amount, contract, counterparty, payment, remarks.
QStringList row(const QString &date, const QString &depart, const QString &emp, const QString &cust,
                const QString &amount, const QString &contract = {})
{
    // Counterparty and payment are always filled and remarks always empty, so a case varies only
    // the five leading fields and the contract; the record always has nine fields.
    return {date, depart, emp, cust, amount, contract, QStringLiteral("供应商"), QStringLiteral("现金"), QString()};
}

// Builds a fresh import over the fixture's connection, loads master data before checking, and
// passes a fixed time of day so each row's stored date-time is predictable.
std::vector<ImportRow> check(DbFixture &fx, const Records &records)
{
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    return import.checkRows(records, identity(), QTime(9, 8, 7));
}

int billCount(DbFixture &fx)
{
    // Counts every stored bill row; the tests use it to see that a refused or cancelled store left
    // the table as it was.
    return fx.value(QStringLiteral("Select Count(*) from TBillDetail")).toInt();
}

} // namespace

// Each name_data slot fills a table and QtTest runs the matching slot once per table row; the
// other slots run once, each with a new fixture.
class TestExpenseImport : public QObject {
    Q_OBJECT
private slots:
    void readsCsv_data();
    void readsCsv();
    void binaryBytes_data();
    void binaryBytes();
    void dates_data();
    void dates();
    void amounts_data();
    void amounts();
    void proposesColumns_data();
    void proposesColumns();
    void rowErrors_data();
    void rowErrors();
    void matchesByCodeThenName_data();
    void matchesByCodeThenName();
    void storedRowAsTheEntryDialogStoresIt();
    void limitIsAWarning();
    void duplicatesSkippedUnlessTicked_data();
    void duplicatesSkippedUnlessTicked();
    void refusesRowsWithErrors();
    void allOrNothing();
    void faultyRowsForASpreadsheet();
    void hundredThousandRows();
};

// Each case gives raw bytes, the encoding and separator that detection must report, and the
// records parsing must yield, heading row first.
void TestExpenseImport::readsCsv_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<CsvEncoding>("encoding");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<Records>("records");
    // Shared expectation for every case whose text is the three headings and one data line,
    // whatever its bytes and separator.
    const Records plain{{"日期", "部门", "金额"}, {"2024-01-05", "行政部", "12.5"}};
    QTest::newRow("UTF-8, comma") << QString("日期,部门,金额\r\n2024-01-05,行政部,12.5\r\n").toUtf8()
                                  << CsvEncoding::Utf8 << "," << plain;
    // The three BOM bytes come before the text, so detection must report Utf8Bom and the BOM must
    // not end up inside the first heading 日期.
    QTest::newRow("UTF-8 with BOM, semicolon")
        << QByteArray("\xEF\xBB\xBF") + QString("日期;部门;金额\r\n2024-01-05;行政部;12.5\r\n").toUtf8()
        << CsvEncoding::Utf8Bom << ";" << plain;
    // ToGbk turns the text into GBK bytes, so the encoding must be told from the bytes alone; the
    // tab must be found as separator.
    QTest::newRow("GBK, tab") << ToGbk("日期\t部门\t金额\r\n2024-01-05\t行政部\t12.5\r\n") << CsvEncoding::Gbk << "\t" << plain;
    QTest::newRow("GBK, comma, no line end at the end")
        << ToGbk("日期,部门,金额\r\n2024-01-05,行政部,12.5") << CsvEncoding::Gbk << "," << plain;
    // Inside quotes a full-width comma, an ASCII comma and a CRLF stay part of the field, and a
    // doubled quote reads as one quote; an empty unquoted field stays an empty string.
    QTest::newRow("quoted separators, quotes and line breaks")
        << QString("备注,部门,金额\n\"接待，共三人, 含酒水\",\"行政部\",\"1,280.00\"\n\"第一行\r\n第二行 \"\"引号\"\"\",,5\n").toUtf8()
        << CsvEncoding::Utf8 << ","
        << Records{{"备注", "部门", "金额"}, {"接待，共三人, 含酒水", "行政部", "1,280.00"}, {"第一行\r\n第二行 \"引号\"", "", "5"}};
    // Line two holds two commas and two semicolons, yet the semicolon, found on every line, must
    // win and a,b,c must stay one field.
    QTest::newRow("semicolon file whose fields hold commas")
        << QString("日期;备注;金额\n2024-01-05;a,b,c;5\n2024-01-06;d;6\n").toUtf8() << CsvEncoding::Utf8 << ";"
        << Records{{"日期", "备注", "金额"}, {"2024-01-05", "a,b,c", "5"}, {"2024-01-06", "d", "6"}};
    // A lone CR also ends a line, so "\r\r\n" gives one empty line and one CRLF end; empty lines
    // must produce no records.
    QTest::newRow("empty lines and old Mac line ends")
        << QString("日期,部门,金额\r\r\n2024-01-05,行政部,12.5\r\r").toUtf8() << CsvEncoding::Utf8 << "," << plain;
    // A heading line alone yields one record, which later steps take as headings with no data
    // rows.
    QTest::newRow("only headings") << QString("日期,部门,金额\r\n").toUtf8() << CsvEncoding::Utf8 << ","
                                   << Records{{"日期", "部门", "金额"}};
    // Empty input must read as plain UTF-8 with no records; its separator is not checked, as
    // readsCsv compares it only when records exist.
    QTest::newRow("empty file") << QByteArray() << CsvEncoding::Utf8 << "," << Records{};
}

void TestExpenseImport::readsCsv()
{
    QFETCH(QByteArray, bytes);
    QFETCH(CsvEncoding, encoding);
    QFETCH(QString, separator);
    QFETCH(Records, records);
    // Every case here is text, so the binary check must pass before the detected format is used.
    QVERIFY(!LooksBinary(bytes));
    const CsvFormat format = DetectCsvFormat(bytes);
    QCOMPARE(format.encoding, encoding);
    // With no records there is nothing to tell the separator by, so only non-empty cases compare
    // it.
    if (records.size() > 0)
        QCOMPARE(QString(format.separator), separator);
    // Decoding and parsing are chained as an import would chain them, using only the detected
    // format, not the expected one.
    QCOMPARE(ParseCsv(DecodeCsv(bytes, format.encoding), format.separator), records);
}

void TestExpenseImport::binaryBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("binary");
    // Picture and zip headers hold NUL bytes, so the length argument is what keeps those bytes in
    // the array.
    QTest::newRow("PNG picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 24) << true;
    QTest::newRow("spreadsheet workbook (zip)") << QByteArray("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 16) << true;
    // 200 bytes of 0x01 with no NUL must still count as binary, so control characters alone are
    // enough to refuse a file.
    QTest::newRow("control characters without NUL") << QByteArray(200, '\x01') + "a,b" << true;
    // GBK's high bytes and ASCII tabs must not count as binary, or ordinary exported text would be
    // refused.
    QTest::newRow("GBK text") << ToGbk("日期,部门\r\n2024-01-05,行政部\r\n") << false;
    QTest::newRow("UTF-8 text with tabs") << QString("日期\t部门\n").toUtf8() << false;
}

void TestExpenseImport::binaryBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, binary);
    QCOMPARE(LooksBinary(bytes), binary);
}

// An invalid QDate marks text that must be rejected; valid ones give the day to expect, any time
// part dropped.
void TestExpenseImport::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date
    QTest::newRow("yyyy-MM-dd") << "2024-03-05" << QDate(2024, 3, 5);
    QTest::newRow("yyyy/M/d") << "2024/3/5" << QDate(2024, 3, 5);
    QTest::newRow("yyyy.M.d") << "2024.3.5" << QDate(2024, 3, 5);
    QTest::newRow("yyyy/MM/dd with a time") << "2024/03/05 14:20" << QDate(2024, 3, 5);
    QTest::newRow("spaces around") << " 2024-12-31 " << QDate(2024, 12, 31);
    // Spreadsheet day numbers are read as dates, the fraction (time of day) being ignored: 45356
    // and 45356.75 both give 2024-03-05.
    QTest::newRow("spreadsheet serial") << "45356" << QDate(2024, 3, 5);
    QTest::newRow("spreadsheet serial with a time") << "45356.75" << QDate(2024, 3, 5);
    // Serial 1 is 1900-01-01 and 61 is 1900-03-01, so serial 60 stands for 1900-02-29, which did
    // not exist, and must be rejected.
    QTest::newRow("serial 61 is 1900-03-01") << "61" << QDate(1900, 3, 1);
    QTest::newRow("serial 1 is 1900-01-01") << "1" << QDate(1900, 1, 1);
    QTest::newRow("serial 60 is a day that never was") << "60" << QDate();
    QTest::newRow("no such day") << "2024-02-30" << QDate();
    QTest::newRow("month 13") << "2024/13/1" << QDate();
    // Separators must be one and the same within a date, and the year must come first.
    QTest::newRow("mixed separators") << "2024/03-05" << QDate();
    QTest::newRow("day first") << "05.03.2024" << QDate();
    // An eight-digit number is taken neither as a compact date nor as a day number.
    QTest::newRow("yyyyMMdd is no serial") << "20240305" << QDate();
    QTest::newRow("words") << "三月五日" << QDate();
    QTest::newRow("negative number") << "-5" << QDate();
}

// Having a value must agree with the expectation's validity, and the day is compared only when one
// was read.
void TestExpenseImport::dates()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const std::optional<QDate> read = ParseImportDate(text);
    QCOMPARE(read.has_value(), date.isValid());
    if (read)
        QCOMPARE(*read, date);
}

// An empty error means success; on any error the value must be 0, and the message is the reason, a
// full-width colon and the original text.
void TestExpenseImport::amounts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("two decimals") << "12.34" << 12.34 << "";
    QTest::newRow("whole number") << "500" << 500.0 << "";
    QTest::newRow("largest the dialog takes") << "9999999.99" << 9999999.99 << "";
    // Commas are accepted as thousands separators when a point gives the decimals, yet "12,5"
    // below is refused as a decimal comma.
    QTest::newRow("thousands separators") << "1,234,567.80" << 1234567.8 << "";
    // Trailing zeros after the second decimal are allowed, while 1.005 below is refused because
    // its third decimal is non-zero.
    QTest::newRow("trailing zeros are no decimals") << "12.500" << 12.5 << "";
    QTest::newRow("point first") << ".5" << 0.5 << "";
    QTest::newRow("spaces around") << " 8 " << 8.0 << "";
    QTest::newRow("zero") << "0" << 0.0 << "";
    QTest::newRow("three decimals") << "1.005" << 0.0 << "金额超过两位小数：1.005";
    QTest::newRow("currency sign") << "¥12" << 0.0 << "金额不是数字：¥12";
    QTest::newRow("unit after it") << "12元" << 0.0 << "金额不是数字：12元";
    QTest::newRow("decimal comma") << "12,5" << 0.0 << "金额不是数字：12,5";
    QTest::newRow("two points") << "1.2.3" << 0.0 << "金额不是数字：1.2.3";
    QTest::newRow("a point alone") << "." << 0.0 << "金额不是数字：.";
    // A minus sign reads as a number out of range, not as non-numeric text; the range is 0 to
    // 9999999.99 inclusive.
    QTest::newRow("negative") << "-5" << 0.0 << "金额超出范围（0～9999999.99）：-5";
    QTest::newRow("eight digits") << "10000000" << 0.0 << "金额超出范围（0～9999999.99）：10000000";
}

void TestExpenseImport::amounts()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QFETCH(QString, error);
    const ImportAmount amount = ParseImportAmount(text);
    QCOMPARE(amount.error, error);
    QCOMPARE(amount.value, value);
}

// Each expected list gives, per field in the order date, department, employee, category, amount,
// contract, counterparty, payment, remarks, the heading column proposed, or -1.
void TestExpenseImport::proposesColumns_data()
{
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("columns"); // per field, -1 none
    QTest::newRow("Chinese, in the entry dialog's words")
        << QStringList{"发生日期", "发生部门", "发生人员", "费用类型", "发生金额", "合同编号", "目标单位", "支付方式", "备注"}
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Headings are trimmed and compared ignoring case: Date in column 1 gives the date field 1,
    // Amount in column 0 gives the amount field 0, and so on.
    QTest::newRow("English, other order, odd case and spaces")
        << QStringList{"Amount", "Date", " Department ", "Category", "Employee", "Remarks", "Payment", "Contract No", "Counterparty"}
        << QList<int>{1, 2, 4, 3, 0, 7, 8, 6, 5};
    // Headings containing a field's word match too, so 报销金额 gives the amount column 2 and 费用类别 the
    // category column 4; 序号 and 经办人签字 stay unused.
    QTest::newRow("heading that contains the word, unknown columns left out")
        << QStringList{"序号", "日期", "报销金额", "部门", "费用类别", "经办人签字"} << QList<int>{1, 3, -1, 4, 2, -1, -1, -1, -1};
    // 部门 and 部门代码 both contain 部门; the department takes column 0 and column 1 goes to no field,
    // leaving the date at column 2.
    QTest::newRow("a column fills one field only")
        << QStringList{"部门", "部门代码", "日期"} << QList<int>{2, 0, -1, -1, -1, -1, -1, -1, -1};
    QTest::newRow("no headings") << QStringList{"a", "b"} << QList<int>{-1, -1, -1, -1, -1, -1, -1, -1, -1};
}

// Building the list from the mapping's iterators relies on ImportMapping holding one column per
// field in field order.
void TestExpenseImport::proposesColumns()
{
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, columns);
    const ImportMapping mapping = ProposeImportMapping(headings);
    QCOMPARE(QList<int>(mapping.begin(), mapping.end()), columns);
}

// Each case gives the second record's fields and every reason expected for it, in field order; an
// empty employee is allowed.
void TestExpenseImport::rowErrors_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("errors");
    QTest::newRow("missing date") << row("", "行政部", "", "办公费", "10") << QStringList{"缺少日期"};
    // A department of only a space counts as missing, so fields are trimmed before the empty
    // check.
    QTest::newRow("missing department") << row("2024-03-05", " ", "", "办公费", "10") << QStringList{"缺少部门"};
    QTest::newRow("missing category") << row("2024-03-05", "行政部", "", "", "10") << QStringList{"缺少费用类别"};
    QTest::newRow("missing amount") << row("2024-03-05", "行政部", "", "办公费", "") << QStringList{"缺少金额"};
    // A two-field record must report its absent category and amount as missing rather than reading
    // past its end.
    QTest::newRow("short record misses its last fields") << QStringList{"2024-03-05", "行政部"}
                                                         << QStringList{"缺少费用类别", "缺少金额"};
    QTest::newRow("unreadable date") << row("2024-02-30", "行政部", "", "办公费", "10")
                                     << QStringList{"日期无法识别：2024-02-30"};
    QTest::newRow("amount not a number") << row("2024-03-05", "行政部", "", "办公费", "十元")
                                         << QStringList{"金额不是数字：十元"};
    QTest::newRow("amount with three decimals") << row("2024-03-05", "行政部", "", "办公费", "10.125")
                                                << QStringList{"金额超过两位小数：10.125"};
    QTest::newRow("amount too large") << row("2024-03-05", "行政部", "", "办公费", "12345678")
                                      << QStringList{"金额超出范围（0～9999999.99）：12345678"};
    // The department reasons differ: a name found nowhere, against a name held by two departments,
    // where the message asks for the code.
    QTest::newRow("unknown department") << row("2024-03-05", "人事部", "", "办公费", "10") << QStringList{"部门不存在：人事部"};
    QTest::newRow("department name held twice") << row("2024-03-05", "华东组", "", "办公费", "10")
                                                << QStringList{"部门名称不唯一，请用部门代码：华东组"};
    QTest::newRow("employee unknown") << row("2024-03-05", "行政部", "李四", "办公费", "10")
                                      << QStringList{"该部门没有此职员：李四"};
    // 王五 exists only in 0001, so in 销售部 the name is unknown there rather than ambiguous.
    QTest::newRow("employee of another department by name") << row("2024-03-05", "销售部", "王五", "办公费", "10")
                                                            << QStringList{"该部门没有此职员：王五"};
    // A code naming an employee of another department gets its own reason, unlike an unknown name.
    QTest::newRow("employee code of another department") << row("2024-03-05", "行政部", "00020001", "办公费", "10")
                                                         << QStringList{"职员不属于该部门：00020001"};
    QTest::newRow("employee name held twice in the department") << row("2024-03-05", "行政部", "王五", "办公费", "10")
                                                                << QStringList{"该部门有同名职员，请用职员编号：王五"};
    QTest::newRow("unknown category") << row("2024-03-05", "行政部", "", "招待费", "10") << QStringList{"费用类别不存在：招待费"};
    QTest::newRow("category name held twice") << row("2024-03-05", "行政部", "", "其他", "10")
                                              << QStringList{"费用类别名称不唯一，请用类别代码：其他"};
    // All four reasons are collected instead of stopping at the first; no employee reason appears
    // although 张三 is not in 人事部.
    QTest::newRow("every reason of a row, in the order of the fields")
        << row("3/5", "人事部", "张三", "其他", "abc") << QStringList{"日期无法识别：3/5", "部门不存在：人事部",
                                                                   "费用类别名称不唯一，请用类别代码：其他", "金额不是数字：abc"};
}

void TestExpenseImport::rowErrors()
{
    QFETCH(QStringList, fields);
    QFETCH(QStringList, errors);
    DbFixture fx;
    addMasterData(fx);
    const std::vector<ImportRow> rows = check(fx, {row("2024-03-04", "行政部", "", "办公费", "1"), fields});
    QCOMPARE(rows.size(), size_t(2));
    QVERIFY(!rows[0].hasError());
    QCOMPARE(rows[1].line, 3); // the heading is line 1
    QCOMPARE(rows[1].errors, errors);
    // A row with any error is never going to be stored.
    QVERIFY(!rows[1].willStore());
}

// The expected list holds the stored department code and name, employee code and name, and
// category code and name; names always come from master data.
void TestExpenseImport::matchesByCodeThenName_data()
{
    QTest::addColumn<QString>("depart");
    QTest::addColumn<QString>("emp");
    QTest::addColumn<QString>("cust");
    QTest::addColumn<QStringList>("stored"); // depart code, name, emp code, name, cust code, name
    QTest::newRow("names") << "行政部" << "张三" << "办公费" << QStringList{"0001", "行政部", "00010001", "张三", "0001", "办公费"};
    // A code is looked up before a name: 00020001 as employee is 张三 of 0002, and as category the
    // 其他 under 差旅费.
    QTest::newRow("codes, names taken from the master data")
        << "0002" << "00020001" << "00020001" << QStringList{"0002", "销售部", "00020001", "张三", "00020001", "其他"};
    // The name 张三 is held in two departments but once in 销售部, so it resolves within the given
    // department; category 0002 is 差旅费.
    QTest::newRow("an employee name held in two departments, within the department")
        << "销售部" << "张三" << "0002" << QStringList{"0002", "销售部", "00020001", "张三", "0002", "差旅费"};
    // 0004 resolves by code although its name is held twice; an empty employee is stored as empty
    // code and name.
    QTest::newRow("a twice-held department name by its code")
        << "0004" << "" << "00010001" << QStringList{"0004", "华东组", "", "", "00010001", "其他"};
    // Spaces are trimmed before matching, and the employee is found by code 00010002, the first of
    // the two 王五.
    QTest::newRow("surrounding spaces") << " 行政部 " << " 00010002 " << " 办公费"
                                        << QStringList{"0001", "行政部", "00010002", "王五", "0001", "办公费"};
}

void TestExpenseImport::matchesByCodeThenName()
{
    QFETCH(QString, depart);
    QFETCH(QString, emp);
    QFETCH(QString, cust);
    QFETCH(QStringList, stored);
    DbFixture fx;
    addMasterData(fx);
    const std::vector<ImportRow> rows = check(fx, {row("2024-03-05", depart, emp, cust, "10")});
    QCOMPARE(rows.size(), size_t(1));
    // Errors are compared first so a failed match shows its reasons instead of empty codes.
    QCOMPARE(rows[0].errors, QStringList());
    const ExpenseRecord &r = rows[0].record;
    QCOMPARE((QStringList{r.departCode, r.departName, r.empCode, r.empName, r.custCode, r.custName}), stored);
}

// Both date forms, the slash date and the serial 45356, must store 2024-03-05 with the time passed
// to checkRows, here 09:08:07.
void TestExpenseImport::storedRowAsTheEntryDialogStoresIt()
{
    DbFixture fx;
    addMasterData(fx);
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    const std::vector<ImportRow> rows = import.checkRows(
        {{"2024/3/5", "行政部", "", "办公费", "12.5", "", "", "", ""},
         {"45356", "行政部", "张三", "办公费", "1,000", "HT-1", "O'Neil 商行", "转账", "第一行\n第二行"}},
        identity(), QTime(9, 8, 7));
    QCOMPARE(import.store(rows), qsizetype(2));
    // quote() marks text with quotes and doubles inner quotes (O''Neil), so text is told from
    // numbers; typeof shows Total stays real even for 1,000. An empty contract and counterparty
    // store a single space, while an empty employee and remarks store ''.
    QCOMPARE(fx.value("Select group_concat(quote(OcrDate)||'|'||quote(DepartCode)||'|'||quote(EmpID)||'|'||quote(CustCode)||'|'"
                      "||quote(Total)||'|'||typeof(Total)||'|'||quote(Desp)||'|'||quote(DepartName)||'|'||quote(EmpName)||'|'"
                      "||quote(CustName)||'|'||quote(ContractNo)||'|'||quote(Provider)||'|'||quote(PayStyle), '#') "
                      "from (Select * from TBillDetail order by ID)"),
             QStringLiteral("'2024-03-05 09:08:07'|'0001'|''|'0001'|12.5|real|''|'行政部'|''|'办公费'|' '|' '|''#"
                            "'2024-03-05 09:08:07'|'0001'|'00010001'|'0001'|1000.0|real|'第一行\n第二行'|'行政部'|'张三'|'办公费'"
                            "|'HT-1'|'O''Neil 商行'|'转账'"));
}

// The employee's limit only warns: rows over it still check clean and all four are stored.
void TestExpenseImport::limitIsAWarning()
{
    DbFixture fx;
    addMasterData(fx);
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    std::vector<ImportRow> rows = import.checkRows({row("2024-03-05", "行政部", "张三", "办公费", "500"),
                                                    row("2024-03-05", "行政部", "张三", "办公费", "500.01"),
                                                    row("2024-03-05", "行政部", "00010002", "办公费", "9999"),
                                                    row("2024-03-05", "行政部", "", "办公费", "9999")},
                                                   identity(), QTime(9, 0));
    QCOMPARE(rows[0].warning, QString());
    // 500 equals 张三's limit and passes; 500.01 exceeds it and the warning quotes the limit 500.
    QCOMPARE(rows[1].warning, QStringLiteral("金额超过该职员的默认费用额度：500"));
    // 00010002 has limit 0, and the row without an employee has no limit to compare, so neither
    // warns.
    QCOMPARE(rows[2].warning, QString()); // a limit of 0 is none
    QCOMPARE(rows[3].warning, QString());
    QCOMPARE(import.store(rows), qsizetype(4));
}

void TestExpenseImport::duplicatesSkippedUnlessTicked_data()
{
    // Stored rows are found in one pass over the file's days, or by a look-up per department,
    // category and day when those days hold many more rows than the file has groups: both
    // must find the same duplicates.
    QTest::addColumn<int>("otherRows");
    // With no extra rows the duplicates are found by one pass over the file's days.
    QTest::newRow("one pass over the period") << 0;
    // 300 extra rows crowd the same days so the per-group look-up is taken, and it must flag the
    // same rows.
    QTest::newRow("look-ups in a crowded period") << 300;
}

void TestExpenseImport::duplicatesSkippedUnlessTicked()
{
    QFETCH(int, otherRows);
    DbFixture fx;
    addMasterData(fx);
    // The first stored row is at 17:30 on 03-05 with 张三 and HT-1; the second has no employee and a
    // contract of a single space.
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, ContractNo, Provider) Values"
                    "('2024-03-05 17:30:00','0001','00010001','0001',12.5,'HT-1',' '),"
                    "('2024-03-06 08:00:00','0001','','0001',20,' ',' ')"));
    // i % 3 spreads the extra rows over 03-05 to 03-07; they use department 0009, which no file
    // row names, so they only crowd the period.
    for (int i = 0; i < otherRows; ++i)
        QVERIFY(fx.exec(QStringLiteral("Insert into TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, ContractNo) "
                                       "Values('2024-03-0%1 10:00:00','0009','','0001',12.5,'HT-1')")
                            .arg(5 + i % 3)));
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    // Rows one and two match the stored ones; each later row differs in exactly one of amount,
    // contract, day, employee or category.
    std::vector<ImportRow> rows = import.checkRows({row("2024-03-05", "行政部", "张三", "办公费", "12.50", "HT-1"),
                                                    row("2024-03-06", "行政部", "", "办公费", "20", ""),
                                                    row("2024-03-05", "行政部", "张三", "办公费", "12.51", "HT-1"),
                                                    row("2024-03-05", "行政部", "张三", "办公费", "12.5", "HT-2"),
                                                    row("2024-03-07", "行政部", "张三", "办公费", "12.5", "HT-1"),
                                                    row("2024-03-05", "行政部", "", "办公费", "12.5", "HT-1"),
                                                    row("2024-03-05", "行政部", "张三", "差旅费", "12.5", "HT-1")},
                                                   identity(), QTime(9, 0));
    import.markDuplicates(rows);
    QList<bool> flagged;
    for (const ImportRow &r : rows)
        flagged << r.duplicate;
    // Same day at another time, and an empty contract against the stored single space, match.
    QCOMPARE(flagged, (QList<bool>{true, true, false, false, false, false, false}));
    // A flagged duplicate is skipped unless the user ticks it.
    QVERIFY(!rows[0].willStore());
    // The two duplicates are skipped, so 5 rows are stored and the table holds 2 + 5 + otherRows.
    QCOMPARE(import.store(rows), qsizetype(5));
    QCOMPARE(billCount(fx), 7 + otherRows);

    // Only the row stored beforehand matches, as rows 3 to 7 each differ in one of the queried
    // columns.
    QCOMPARE(fx.value("Select Count(*) from TBillDetail where ContractNo='HT-1' and Total=12.5 and EmpID='00010001'"
                      " and CustCode='0001' and OcrDate like '2024-03-05%'"),
             QStringLiteral("1"));
    rows[0].included = true; // ticked by the user
    // store keeps no memory of earlier calls: the five rows are stored again along with the ticked
    // duplicate, giving 6, and the query now finds 2.
    QCOMPARE(import.store(rows), qsizetype(6));
    QCOMPARE(fx.value("Select Count(*) from TBillDetail where ContractNo='HT-1' and Total=12.5 and EmpID='00010001'"
                      " and CustCode='0001' and OcrDate like '2024-03-05%'"),
             QStringLiteral("2"));
}

// Any row with an error makes store throw before writing, so even the valid first row is not
// stored.
void TestExpenseImport::refusesRowsWithErrors()
{
    DbFixture fx;
    addMasterData(fx);
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    const std::vector<ImportRow> rows = import.checkRows(
        {row("2024-03-05", "行政部", "", "办公费", "1"), row("2024-03-05", "人事部", "", "办公费", "1")}, identity(), QTime());
    QVERIFY_THROWS_EXCEPTION(db::DbError, import.store(rows));
    QCOMPARE(billCount(fx), 0);
}

// One row stored beforehand lets the counts show that a failed store removes only its own rows.
void TestExpenseImport::allOrNothing()
{
    DbFixture fx;
    addMasterData(fx);
    QVERIFY(fx.exec("Insert into TBillDetail (OcrDate, DepartCode, CustCode, Total) Values ('2024-01-01 08:00:00','0001','0001',1)"));
    // The trigger aborts the insert of any row whose contract is BOOM, causing a failure in the
    // middle of the store.
    QVERIFY(fx.exec("Create Trigger refuseBoom Before Insert On TBillDetail When NEW.ContractNo='BOOM' "
                    "Begin Select Raise(Abort, 'refused'); End"));
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    Records records;
    for (int i = 0; i < 1000; ++i)
        records << row("2024-03-05", "行政部", "", "办公费", QString::number(i + 1), i == 600 ? "BOOM" : "");
    const std::vector<ImportRow> rows = import.checkRows(records, identity(), QTime(9, 0));
    try {
        import.store(rows);
        QFAIL("the refused row did not stop the import");
    } catch (const db::DbError &e) {
        // The error names the file line of the refused row, 第602行.
        QVERIFY2(e.message().contains(QStringLiteral("第602行")), qPrintable(e.message()));
    }
    // The 600 rows inserted before it are undone, leaving only the earlier row, and no transaction
    // is left open.
    QCOMPARE(billCount(fx), 1);
    QVERIFY(!fx.connection()->inTransaction());
    // The connection is usable again, and a cancelled import stores nothing either.
    QVERIFY(fx.exec("Drop Trigger refuseBoom"));
    // The progress callback gets rows done and total; returning false once 500 are done cancels,
    // which throws and stores nothing.
    QVERIFY_THROWS_EXCEPTION(db::DbError, import.store(rows, [](qsizetype done, qsizetype) { return done < 500; }));
    QCOMPARE(billCount(fx), 1);
    // After the trigger is gone the same rows store in full: 1000 new rows beside the earlier one.
    QCOMPARE(import.store(rows), qsizetype(1000));
    QCOMPARE(billCount(fx), 1001);
}

// The faulty-rows CSV keeps the headings and appends an 错误原因 column, holding only rows with
// errors.
void TestExpenseImport::faultyRowsForASpreadsheet()
{
    DbFixture fx;
    addMasterData(fx);
    const std::vector<ImportRow> rows = check(fx, {row("2024-03-05", "行政部", "", "办公费", "1"),
                                                   {"2024-03-05", "人事部", "", "办公费", "1,5", "", "A, B", "", "x\ny"}});
    // The second row's reasons join with a full-width semicolon; its comma, line break and "1,5"
    // must be quoted so they read back unchanged.
    const QString csv = FaultyRowsCsv({"日期", "部门", "职员", "费用类别", "金额", "合同编号", "目标单位", "支付方式", "备注"}, rows);
    // Read back as a spreadsheet would: only the faulty row, as it was, with its reasons.
    QCOMPARE(ParseCsv(csv, u','),
             (Records{{"日期", "部门", "职员", "费用类别", "金额", "合同编号", "目标单位", "支付方式", "备注", "错误原因"},
                      {"2024-03-05", "人事部", "", "办公费", "1,5", "", "A, B", "", "x\ny", "部门不存在：人事部；金额不是数字：1,5"}}));
}

// Two reasons share this scale run: the detected GBK input must parse and check clean, and the
// stored total must equal the cents summed below.
void TestExpenseImport::hundredThousandRows()
{
    DbFixture fx;
    addMasterData(fx);
    QString text = QStringLiteral("日期,部门,职员,费用类别,金额,合同编号,目标单位,支付方式,备注\r\n");
    qint64 cents = 0;
    const QStringList departs{"行政部", "0002", "0004"};
    for (int i = 0; i < 100000; ++i) {
        // Amounts run from 100 to 100098 cents, i.e. 1.00 to 1000.98; at i = 99999, i % 99999 is
        // 0, giving 1.00.
        const int amount = 100 + i % 99999; // cents
        cents += amount;
        // Month 1 + i % 12 and day 1 + i % 28 are unpadded and always valid; departments rotate
        // 行政部, code 0002 and code 0004; categories alternate 00020001 and 办公费; the quoted
        // counterparty holds a comma.
        text += QStringLiteral("2024-%1-%2,%3,,%4,%5.%6,HT-%7,\"供应商,%8\",转账,第%7行\r\n")
                    .arg(1 + i % 12)
                    .arg(1 + i % 28)
                    .arg(departs[i % 3])
                    .arg(i % 2 ? "办公费" : "00020001")
                    .arg(amount / 100)
                    .arg(amount % 100, 2, 10, QChar(u'0'))
                    .arg(i)
                    .arg(i % 7);
    }
    const QByteArray bytes = ToGbk(text);
    const CsvFormat format = DetectCsvFormat(bytes);
    QCOMPARE(format.encoding, CsvEncoding::Gbk);
    const Records records = ParseCsv(DecodeCsv(bytes, format.encoding), format.separator);
    // One heading record plus 100000 data records.
    QCOMPARE(records.size(), 100001);
    ExpenseImport import(fx.connection());
    import.loadMasterData();
    int calls = 0;
    // The heading row proposes the mapping and is dropped from the rows; the callback counts calls
    // and always returns true, so checking runs to the end.
    std::vector<ImportRow> rows = import.checkRows(records.mid(1), ProposeImportMapping(records.first()), QTime(9, 0),
                                                   [&calls](qsizetype, qsizetype) { return ++calls > 0; });
    // At least 200 progress calls over 100000 rows, so progress is reported along the way, not
    // just at the end.
    QVERIFY(calls >= 200); // progress reported along the way
    QVERIFY(std::none_of(rows.begin(), rows.end(), [](const ImportRow &r) { return r.hasError(); }));
    import.markDuplicates(rows);
    // The table is empty and each contract HT-i is unique, so no row is flagged and every row is
    // stored.
    QCOMPARE(import.store(rows), qsizetype(100000));
    QCOMPARE(billCount(fx), 100000);
    // Rounding the sum times 100 to an integer compares in whole cents, free of floating-point
    // drift over 100000 amounts.
    QCOMPARE(fx.value("Select cast(round(Sum(Total) * 100) as integer) from TBillDetail").toLongLong(), cents);
    // Row 99999 has 99999 % 7 = 4, so the quoted counterparty is 供应商,4 with its comma kept.
    QCOMPARE(fx.value("Select Provider || '|' || Desp from TBillDetail where ContractNo='HT-99999'"),
             QStringLiteral("供应商,4|第99999行"));
}

// A main without a GUI application runs the tests; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestExpenseImport)
#include "tst_ExpenseImport.moc"
