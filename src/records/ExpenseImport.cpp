/*
 * Checks a parsed expense file against the department, employee and category tables, marks rows
 * that are already stored, and inserts the rest into TBillDetail. loadMasterData must fill the
 * three in-memory tables before checkRows turns each record into an ImportRow with resolved codes,
 * errors and a warning. markDuplicates then compares the clean rows with stored ones, and store
 * writes them in one transaction. ProposeImportMapping guesses each field's column from the
 * headings, and FaultyRowsCsv writes the rejected rows with their reasons. The long steps report
 * progress every 500 rows and can be cancelled through it.
 */
#include "records/ExpenseImport.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/PeriodExpenses.h"
#include "platform/db/Values.h"
#include "records/CsvFile.h"

#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

constexpr qsizetype kProgressStep = 500;

// ImportFieldCaption indexes this by the field's number, so entries follow ImportField's order;
// headingWords keeps the same order.
const std::array<const char *, kImportFieldCount> kCaptions = {
    "日期", "部门", "职员", "费用类别", "金额", "合同编号", "目标单位", "支付方式", "备注"};

// Heading texts per field, compared without case, spaces, '_', '-' and '.'.
const std::array<QStringList, kImportFieldCount> &headingWords()
{
    // Within a field, earlier words are tried first. Each word goes through headingKey before
    // comparing, so the spellings here need no normalising.
    static const std::array<QStringList, kImportFieldCount> words = {
        QStringList{"日期", "发生日期", "费用日期", "date", "ocrdate", "day"},
        QStringList{"部门", "发生部门", "部门名称", "部门代码", "部门编号", "department", "dept", "depart", "departname", "departcode"},
        QStringList{"职员", "发生人员", "人员", "雇员", "员工", "职员名称", "职员编号", "雇员编号", "姓名", "经手人",
                    "employee", "emp", "empname", "empid", "staff", "person"},
        QStringList{"费用类别", "费用类型", "类别", "费用代码", "费用科目", "科目", "category", "custname", "custcode",
                    "expensetype", "type"},
        QStringList{"金额", "发生金额", "费用金额", "amount", "total", "sum", "money"},
        QStringList{"合同编号", "合同号", "合同", "contractno", "contract", "contractnumber"},
        QStringList{"目标单位", "往来单位", "对方单位", "单位", "counterparty", "provider", "payee", "vendor", "supplier"},
        QStringList{"支付方式", "付款方式", "结算方式", "paystyle", "payment", "wayofpayment", "paymentmethod"},
        QStringList{"备注", "说明", "摘要", "remarks", "remark", "note", "notes", "desp", "description", "memo"},
    };
    return words;
}

QString headingKey(const QString &text)
{
    QString key;
    // Besides case and spaces, '*' and both ASCII and full-width parentheses are dropped. So "
    // Contract_No. " becomes "contractno" and "金额（元）" becomes "金额元".
    for (const QChar c : text.trimmed().toLower()) {
        if (!c.isSpace() && c != u'_' && c != u'-' && c != u'.' && c != u'*' && c != u'（' && c != u'）'
            && c != u'(' && c != u')')
            key.append(c);
    }
    return key;
}

// Employee, amount in cents and contract number, in UTF-8: what tells two expenses of one
// department, category and day apart.
std::string duplicateKey(std::string_view emp, double total, std::string_view contract)
{
    std::string key(emp);
    key.push_back('\n');
    // Amounts compare as rounded cents, so a stored 12.5 and a file's 12.50 both give "1250". The
    // '\n' separators keep neighbouring fields from running together.
    key.append(std::to_string(std::llround(total * 100.0)));
    key.push_back('\n');
    key.append(contract);
    return key;
}

struct Statement {
    sqlite3_stmt *handle = nullptr;
    // Runs on every way out, exceptions included; finalizing a handle left null by a failed
    // prepare does nothing.
    ~Statement() { sqlite3_finalize(handle); }
};

void prepare(sqlite3 *db, const char *sql, Statement &statement)
{
    // Throws with SQLite's message and the statement text, so callers need no check of their own.
    if (sqlite3_prepare_v2(db, sql, -1, &statement.handle, nullptr) != SQLITE_OK)
        throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)), QString::fromUtf8(sql));
}

// yyyy-MM-dd, as the stored dates begin; QDate::toString is slow for a hundred thousand rows.
std::string dayText(const QDate &day)
{
    char text[16];
    // Zero-padded like toString("yyyy-MM-dd"), so a group's day matches the first ten characters
    // of a stored OcrDate.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.year(), day.month(), day.day());
    return text;
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because bytes is destroyed when
    // this function returns.
    sqlite3_bind_text(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
}

std::string_view columnBytes(sqlite3_stmt *statement, int index)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
    // A NULL column gives an empty view, which equals an empty code or contract. The view points
    // into SQLite's buffer and lasts only until the next step or reset, so callers copy it into
    // their keys at once.
    return text ? std::string_view(text, size_t(sqlite3_column_bytes(statement, index))) : std::string_view();
}

// A page cache large enough for the indexes of a big table while many rows go in or are read,
// given back afterwards.
class LargerCache {
public:
    explicit LargerCache(sqlite3 *db) : m_db(db)
    {
        Statement read;
        prepare(db, "PRAGMA cache_size", read);
        if (sqlite3_step(read.handle) == SQLITE_ROW)
            m_previous = sqlite3_column_int(read.handle, 0);
        // A negative size is in KiB, so 131072 is the 128 MB. The old value, or -2000 if it could
        // not be read, is written back by the destructor, also when an exception leaves the scope.
        sqlite3_exec(db, "PRAGMA cache_size = -131072", nullptr, nullptr, nullptr); // 128 MB
    }
    ~LargerCache()
    {
        const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(m_previous);
        sqlite3_exec(m_db, restore.constData(), nullptr, nullptr, nullptr);
    }
    LargerCache(const LargerCache &) = delete;
    LargerCache &operator=(const LargerCache &) = delete;

private:
    sqlite3 *m_db;
    int m_previous = -2000;
};

} // namespace

QString ImportFieldCaption(ImportField field)
{
    return QString::fromUtf8(kCaptions[size_t(field)]);
}

bool ImportFieldRequired(ImportField field)
{
    // Exactly the fields that checkRows reads through required(), which reports them as missing
    // when blank.
    return field == ImportField::Date || field == ImportField::Department || field == ImportField::Category
        || field == ImportField::Amount;
}

ImportMapping ProposeImportMapping(const QStringList &headings)
{
    // -1 marks a field with no column; columns count from 0.
    ImportMapping mapping;
    mapping.fill(-1);
    QList<QString> keys;
    for (const QString &h : headings)
        keys << headingKey(h);
    // Each column serves at most one field, and fields claim columns in ImportField's order.
    QSet<int> taken;
    // Exact headings first, then headings that contain a field's word ("报销金额").
    for (const bool exact : {true, false}) {
        for (int f = 0; f < kImportFieldCount; ++f) {
            if (mapping[size_t(f)] >= 0)
                continue;
            for (const QString &word : headingWords()[size_t(f)]) {
                const QString wanted = headingKey(word);
                for (int column = 0; column < keys.size() && mapping[size_t(f)] < 0; ++column) {
                    if (taken.contains(column) || keys[column].isEmpty())
                        continue;
                    // The containing pass uses only words of two or more characters that begin
                    // outside ASCII. So "报销金额" maps to Amount through "金额", while English words
                    // such as "sum" never match inside a longer heading.
                    const bool hit = exact ? keys[column] == wanted
                                           : (wanted.size() >= 2 && wanted.at(0).unicode() > 0x7f && keys[column].contains(wanted));
                    if (hit) {
                        mapping[size_t(f)] = column;
                        taken.insert(column);
                    }
                }
                // The first word that finds a column settles the field; for one word, the leftmost
                // free column wins.
                if (mapping[size_t(f)] >= 0)
                    break;
            }
        }
    }
    return mapping;
}

std::optional<QDate> ParseImportDate(const QString &text)
{
    // The year has four digits and the month and day one or two. The backreference makes both
    // separators ('-', '/' or '.') the same, and a trailing time of day is accepted and dropped.
    static const QRegularExpression written(
        QStringLiteral("^(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})(?:[ T]\\d{1,2}:\\d{2}(?::\\d{2})?)?$"));
    static const QRegularExpression serial(QStringLiteral("^(\\d{1,7})(?:\\.\\d*)?$"));
    const QString t = text.trimmed();
    if (const QRegularExpressionMatch m = written.match(t); m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
        // A written form that names no real day is rejected outright, not retried as a serial
        // number.
        if (date.isValid())
            return date;
        return std::nullopt;
    }
    if (const QRegularExpressionMatch m = serial.match(t); m.hasMatch()) {
        // Any fraction, the time of day, is ignored. Example: 1 gives 1900-01-01, 59 gives
        // 1900-02-28 and 60 is rejected. 61 gives 1900-03-01 from the base one day earlier, which
        // absorbs the phantom leap day.
        const qint64 day = m.captured(1).toLongLong();
        // Spreadsheets count 1900-01-01 as day 1 and know a 29 February 1900, day 60.
        if (day >= 1 && day < 60)
            return QDate(1899, 12, 31).addDays(day);
        if (day > 60 && day <= 2958465) // up to 9999-12-31
            return QDate(1899, 12, 30).addDays(day);
    }
    return std::nullopt;
}

ImportAmount ParseImportAmount(const QString &text)
{
    // Group commas are removed only when every group is complete, as in "1,234.50". "12,34" keeps
    // its comma and then fails the plain pattern.
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(,\\d{3})+(\\.\\d*)?$"));
    static const QRegularExpression plain(QStringLiteral("^(-?)(\\d*)(?:\\.(\\d*))?$"));
    ImportAmount result;
    QString t = text.trimmed();
    if (grouped.match(t).hasMatch())
        t.remove(u',');
    const QRegularExpressionMatch m = plain.match(t);
    // Capture 1 is the sign, 2 the whole digits and 3 the decimals. Text with digits in neither,
    // such as "-", "." or an empty string, is no number.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) {
        result.error = QStringLiteral("金额不是数字：") + text;
        return result;
    }
    QString decimals = m.captured(3);
    // Trailing zeros do not count, so "3.1400" passes as two decimals while "3.141" fails.
    while (decimals.endsWith(u'0'))
        decimals.chop(1);
    if (decimals.size() > 2) {
        result.error = QStringLiteral("金额超过两位小数：") + text;
        return result;
    }
    result.value = t.toDouble();
    // Any minus sign fails, even "-0". The value is reset to 0 with the error, so a failing amount
    // never carries a number.
    if (!m.captured(1).isEmpty() || result.value > 9999999.99) {
        result.error = QStringLiteral("金额超出范围（0～9999999.99）：") + text;
        result.value = 0;
    }
    return result;
}

void ExpenseImport::Table::add(Named named, const QString &nameKey)
{
    // Taken before the push, so it is the new row's position and both indexes point at it.
    const int index = int(rows.size());
    byCode.insert(named.code, index);
    byName.insert(nameKey, index);
    rows.push_back(std::move(named));
}

void ExpenseImport::loadMasterData()
{
    // Clears the tables first, so a second call replaces the earlier load instead of adding to it.
    m_departments = {};
    m_employees = {};
    m_categories = {};
    db::DataSet query(m_connection);
    auto text = [&query](int column) { return query.field(column).asString(); };
    query.setCommandText(QStringLiteral("Select TypeCode, TypeName from TEmpClass"));
    query.open();
    for (query.first(); !query.eof(); query.next())
        m_departments.add({text(0), text(1), {}, {}}, text(1));
    query.close();
    query.setCommandText(QStringLiteral("Select TypeCode, TypeName from TCustClass"));
    query.open();
    for (query.first(); !query.eof(); query.next())
        m_categories.add({text(0), text(1), {}, {}}, text(1));
    query.close();
    // Employees are keyed under their department (department code, '\n', name), so equal names in
    // different departments are not ambiguous. The third and fourth parts keep the department code
    // and the limit text.
    query.setCommandText(QStringLiteral("Select [Code], UserName, TypeCode, MaxLimit from TEmployee"));
    query.open();
    for (query.first(); !query.eof(); query.next())
        m_employees.add({text(0), text(1), text(2), text(3)}, text(2) + u'\n' + text(1));
}

std::vector<ImportRow> ExpenseImport::checkRows(const QList<QStringList> &records, const ImportMapping &mapping,
                                                QTime timeOfDay, const ImportProgress &progress) const
{
    std::vector<ImportRow> rows;
    rows.reserve(size_t(records.size()));
    const qsizetype total = records.size();
    // Finds by code, then by exact name; the reason when none or several.
    auto find = [](const Table &table, const QString &text, const QString &nameKey, const QString &unknown,
                   const QString &ambiguous, QString &error) -> const Named * {
        // Looks up by code first, so a text that is one row's code and another row's name resolves
        // to the coded row.
        if (const auto code = table.byCode.constFind(text); code != table.byCode.constEnd())
            return &table.rows[size_t(*code)];
        // Resolves by name only when exactly one row carries it. Several rows give the ambiguity
        // message and none the unknown one, each followed by the text.
        const QList<int> named = table.byName.values(nameKey);
        if (named.size() == 1)
            return &table.rows[size_t(named.first())];
        error = (named.isEmpty() ? unknown : ambiguous) + text;
        return nullptr;
    };
    for (qsizetype r = 0; r < total; ++r) {
        // Checked at rows 0, 500, 1000 and so on; a false answer abandons the whole check and
        // returns no rows.
        if (progress && r % kProgressStep == 0 && !progress(r, total))
            return {};
        const QStringList &fields = records.at(r);
        // Records whose fields are all blank produce no row.
        if (std::all_of(fields.begin(), fields.end(), [](const QString &f) { return f.trimmed().isEmpty(); }))
            continue;
        ImportRow row;
        row.line = int(r) + 2;
        row.fields = fields;
        auto value = [&](ImportField f) {
            const int column = mapping[size_t(f)];
            // A field without a column, or beyond the end of a short record, reads as empty.
            return column >= 0 && column < fields.size() ? fields.at(column) : QString();
        };
        auto required = [&](ImportField f) {
            const QString v = value(f).trimmed();
            if (v.isEmpty())
                row.errors << QStringLiteral("缺少") + ImportFieldCaption(f);
            return v;
        };
        ExpenseRecord &record = row.record;

        if (const QString date = required(ImportField::Date); !date.isEmpty()) {
            if (const std::optional<QDate> day = ParseImportDate(date))
                record.ocrDate = QDateTime(*day, timeOfDay);
            else
                row.errors << QStringLiteral("日期无法识别：") + date;
        }
        const Named *depart = nullptr;
        if (const QString text = required(ImportField::Department); !text.isEmpty()) {
            QString error;
            depart = find(m_departments, text, text, QStringLiteral("部门不存在："),
                          QStringLiteral("部门名称不唯一，请用部门代码："), error);
            if (depart) {
                record.departCode = depart->code;
                record.departName = depart->name;
            } else {
                row.errors << error;
            }
        }
        // The employee is optional and is looked up only once the department is known, because its
        // name key needs the department code.
        if (const QString text = value(ImportField::Employee).trimmed(); !text.isEmpty() && depart) {
            QString error;
            const Named *emp = find(m_employees, text, depart->code + u'\n' + text, QStringLiteral("该部门没有此职员："),
                                    QStringLiteral("该部门有同名职员，请用职员编号："), error);
            // A code lookup can find an employee of another department; that is reported as an
            // error rather than taken as a match.
            if (emp && emp->parent != depart->code) {
                emp = nullptr;
                error = QStringLiteral("职员不属于该部门：") + text;
            }
            if (emp) {
                record.empCode = emp->code;
                record.empName = emp->name;
            } else {
                row.errors << error;
            }
        }
        if (const QString text = required(ImportField::Category); !text.isEmpty()) {
            QString error;
            const Named *cust = find(m_categories, text, text, QStringLiteral("费用类别不存在："),
                                     QStringLiteral("费用类别名称不唯一，请用类别代码："), error);
            if (cust) {
                record.custCode = cust->code;
                record.custName = cust->name;
            } else {
                row.errors << error;
            }
        }
        if (const QString text = required(ImportField::Amount); !text.isEmpty()) {
            const ImportAmount amount = ParseImportAmount(text);
            if (amount.error.isEmpty())
                record.total = amount.value;
            else
                row.errors << amount.error;
        }
        // Optional fields never add an error; pay style and remarks are kept as written,
        // untrimmed.
        record.contractNo = StoredFreeText(value(ImportField::ContractNo));
        record.provider = StoredFreeText(value(ImportField::Provider));
        record.payStyle = value(ImportField::PayStyle);
        record.desp = value(ImportField::Remarks);
        // Only rows without errors that named an employee get the limit check, and an empty limit
        // is read as "0". The warning does not stop the row.
        if (!row.hasError() && !record.empCode.isEmpty()) {
            // The employee was resolved above, so its code is in byCode.
            const Named &emp = m_employees.rows[size_t(m_employees.byCode.value(record.empCode))];
            const QString limit = emp.limit.isEmpty() ? QStringLiteral("0") : emp.limit;
            if (ExceedsLimit(limit, record.total))
                row.warning = QStringLiteral("金额超过该职员的默认费用额度：") + limit;
        }
        rows.push_back(std::move(row));
    }
    // This last report's answer is ignored, since the check is already complete.
    if (progress)
        progress(total, total);
    return rows;
}

void ExpenseImport::markDuplicates(std::vector<ImportRow> &rows) const
{
    // Grouped by department, category and day, the rows' stored fellows are found through the
    // index on those columns: the work follows the size of the file, not of the table.
    std::map<std::string, std::vector<size_t>> groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        ImportRow &row = rows[i];
        // Flags are reset for every row first, so a repeated call starts clean. Rows with errors
        // keep these values and join no group.
        row.duplicate = false;
        row.included = true;
        if (row.hasError())
            continue;
        const ExpenseRecord &r = row.record;
        // Department code, category code and day, separated by '\n'; markDuplicatesByScan rebuilds
        // the same key from stored columns.
        std::string key = r.departCode.toStdString();
        key.push_back('\n');
        key.append(r.custCode.toStdString());
        key.push_back('\n');
        key.append(dayText(r.ocrDate.date()));
        groups[key].push_back(i);
    }
    // With no clean rows there is nothing to compare, and no statement is prepared.
    if (groups.empty())
        return;
    sqlite3 *db = m_connection->handle();
    // The larger cache covers either strategy and is given back on return or on an exception.
    const LargerCache cache(db);
    // The scan reports whether it did the work; the per-group look-ups run only when it declines.
    if (markDuplicatesByScan(rows, groups))
        return;
    Statement select;
    prepare(db,
            "SELECT EmpID, Total, ContractNo FROM TBillDetail"
            " WHERE DepartCode = ?1 AND CustCode = ?2 AND OcrDate >= ?3 AND OcrDate < ?4",
            select);
    for (const auto &[key, members] : groups) {
        const ExpenseRecord &r = rows[members.front()].record;
        const QDate day = r.ocrDate.date();
        bindText(select.handle, 1, r.departCode);
        bindText(select.handle, 2, r.custCode);
        // The day bounds as text: stored OcrDate values that begin with this day sort at or after
        // it and before the next day's text.
        bindText(select.handle, 3, day.toString(QStringLiteral("yyyy-MM-dd")));
        bindText(select.handle, 4, day.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
        std::vector<std::string> stored; // employee, cents, contract of each stored row
        int rc;
        while ((rc = sqlite3_step(select.handle)) == SQLITE_ROW) {
            stored.push_back(duplicateKey(columnBytes(select.handle, 0), sqlite3_column_double(select.handle, 1),
                                          columnBytes(select.handle, 2)));
        }
        if (rc != SQLITE_DONE)
            throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        // The reset lets the same prepared statement run for the next group, whose values replace
        // these bindings.
        sqlite3_reset(select.handle);
        if (stored.empty())
            continue;
        for (const size_t i : members) {
            ImportRow &row = rows[i];
            const std::string mine = duplicateKey(row.record.empCode.toStdString(), row.record.total,
                                                  row.record.contractNo.toStdString());
            // Only stored rows count, so two equal rows within the file are both kept.
            row.duplicate = std::find(stored.begin(), stored.end(), mine) != stored.end();
            row.included = !row.duplicate;
        }
    }
}

bool ExpenseImport::markDuplicatesByScan(std::vector<ImportRow> &rows,
                                         const std::map<std::string, std::vector<size_t>> &groups) const
{
    // A file of many days and departments meets fewer stored rows in one pass over its period
    // than it would in a look-up per group; a small file into a big table is the other way.
    // A row read in the pass (through the date index) costs about a third of a look-up.
    QDate first, last;
    // The caller returns when there are no groups, so both days are valid after this loop.
    for (const auto &[key, members] : groups) {
        const QDate day = rows[members.front()].record.ocrDate.date();
        if (!first.isValid() || day < first)
            first = day;
        if (!last.isValid() || day > last)
            last = day;
    }
    sqlite3 *db = m_connection->handle();
    const QString from = first.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    Statement count;
    prepare(db, "SELECT count(*) FROM TBillDetail WHERE OcrDate >= ?1 AND OcrDate < ?2", count);
    bindText(count.handle, 1, from);
    bindText(count.handle, 2, to);
    if (sqlite3_step(count.handle) != SQLITE_ROW)
        throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    // Through the period index the pass reads no table row (the contract numbers aside), which
    // makes a row of it some twenty times cheaper than a look-up's.
    const qint64 share = db::PeriodReadPath(*m_connection, first, last) == db::PeriodRead::PeriodIndex ? 40 : 2;
    if (sqlite3_column_int64(count.handle, 0) > qint64(groups.size()) * share)
        return false;

    // The same rows the look-ups would find: department, category and day equal (a NULL code
    // equals nothing), the employee, cents and contract number compared as the look-ups do.
    // The pass reads only what the period index holds; the contract number is fetched for the
    // few stored rows whose group, employee and cents are those of a row of the file.
    std::unordered_set<std::string> groupKeys; // hashed: the pass looks up every row it reads
    std::unordered_set<std::string> wanted;    // group, employee and cents of the file's rows
    groupKeys.reserve(groups.size());
    for (const auto &[group, members] : groups) {
        groupKeys.insert(group);
        // The wanted key is the group key, a tab, then duplicateKey with an empty contract, which
        // ends in '\n'.
        for (const size_t i : members)
            wanted.insert(group + '\t' + duplicateKey(rows[i].record.empCode.toStdString(), rows[i].record.total, {}));
    }
    // The rowid of each stored row whose group, employee and cents match a row of the file, with
    // that partial key.
    std::vector<std::pair<sqlite3_int64, std::string>> candidates;
    Statement scan;
    prepare(db,
            "SELECT DepartCode, CustCode, OcrDate, EmpID, Total, rowid FROM TBillDetail"
            " WHERE OcrDate >= ?1 AND OcrDate < ?2",
            scan);
    bindText(scan.handle, 1, from);
    bindText(scan.handle, 2, to);
    int rc;
    // One string is reused for every row read, so the pass does not allocate a key per row.
    std::string key;
    while ((rc = sqlite3_step(scan.handle)) == SQLITE_ROW) {
        // Rows with a NULL code are skipped, as the look-ups' equality test never matches them.
        if (sqlite3_column_type(scan.handle, 0) == SQLITE_NULL || sqlite3_column_type(scan.handle, 1) == SQLITE_NULL)
            continue;
        const std::string_view date = columnBytes(scan.handle, 2);
        key.assign(columnBytes(scan.handle, 0));
        key.push_back('\n');
        key.append(columnBytes(scan.handle, 1));
        key.push_back('\n');
        // The first ten characters of OcrDate are its day, as dayText writes it for the file's
        // rows.
        key.append(date.substr(0, 10));
        if (!groupKeys.count(key))
            continue;
        key.push_back('\t');
        key.append(duplicateKey(columnBytes(scan.handle, 3), sqlite3_column_double(scan.handle, 4), {}));
        if (wanted.count(key))
            candidates.emplace_back(sqlite3_column_int64(scan.handle, 5), key);
    }
    if (rc != SQLITE_DONE)
        throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)));

    std::unordered_set<std::string> stored;
    Statement contract;
    prepare(db, "SELECT ContractNo FROM TBillDetail WHERE rowid = ?1", contract);
    for (const auto &[rowid, partial] : candidates) {
        sqlite3_bind_int64(contract.handle, 1, rowid);
        // The partial key already ends in '\n', so appending the contract gives exactly the full
        // duplicateKey that the file rows' keys below are built with.
        if ((rc = sqlite3_step(contract.handle)) == SQLITE_ROW)
            stored.insert(partial + std::string(columnBytes(contract.handle, 0)));
        else if (rc != SQLITE_DONE)
            throw db::DbError(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_reset(contract.handle);
    }
    // markDuplicates cleared every row's flags before this call.
    if (stored.empty())
        return true; // nothing stored matches: every row stays unmarked
    for (const auto &[group, members] : groups) {
        for (const size_t i : members) {
            ImportRow &row = rows[i];
            const std::string mine = group + '\t'
                                     + duplicateKey(row.record.empCode.toStdString(), row.record.total,
                                                    row.record.contractNo.toStdString());
            row.duplicate = stored.count(mine) > 0;
            row.included = !row.duplicate;
        }
    }
    // True tells the caller not to run the look-ups as well.
    return true;
}

qsizetype ExpenseImport::store(const std::vector<ImportRow> &rows, const ImportProgress &progress) const
{
    // One row with an error refuses the whole import before anything is written, and the message
    // gives that row's line.
    for (const ImportRow &row : rows) {
        if (row.hasError())
            throw db::DbError(QStringLiteral("第%1行有错误，没有导入任何记录。").arg(row.line));
    }
    sqlite3 *db = m_connection->handle();
    const LargerCache cache(db);
    // All inserts share one transaction: a failure or a cancellation rolls back every row, so the
    // table gets the whole file or none of it.
    m_connection->beginTrans();
    qsizetype stored = 0;
    try {
        {
            Statement insert;
            prepare(db,
                    "INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, Desp, DepartName, EmpName,"
                    " CustName, ContractNo, Provider, PayStyle) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                    insert);
            const qsizetype total = qsizetype(rows.size());
            for (qsizetype i = 0; i < total; ++i) {
                // A cancellation is thrown as an error so that it takes the same rollback path as
                // a failed insert.
                if (progress && i % kProgressStep == 0 && !progress(i, total))
                    throw db::DbError(QStringLiteral("导入已取消。"));
                const ImportRow &row = rows[size_t(i)];
                // Rows for which willStore() is false are passed over and not counted.
                if (!row.willStore())
                    continue;
                const ExpenseRecord &r = row.record;
                sqlite3_stmt *s = insert.handle;
                // Binding numbers follow the INSERT's column list, 1 to 12.
                bindText(s, 1, db::dateTimeToText(r.ocrDate));
                bindText(s, 2, r.departCode);
                bindText(s, 3, r.empCode);
                bindText(s, 4, r.custCode);
                sqlite3_bind_double(s, 5, r.total);
                bindText(s, 6, r.desp);
                bindText(s, 7, r.departName);
                bindText(s, 8, r.empName);
                bindText(s, 9, r.custName);
                bindText(s, 10, r.contractNo);
                bindText(s, 11, r.provider);
                bindText(s, 12, r.payStyle);
                if (sqlite3_step(s) != SQLITE_DONE)
                    throw db::DbError(QStringLiteral("第%1行：%2").arg(row.line).arg(QString::fromUtf8(sqlite3_errmsg(db))));
                // Reset before reuse; the next row's values replace every binding.
                sqlite3_reset(s);
                ++stored;
            }
            if (progress)
                progress(total, total);
        }
        m_connection->commitTrans();
    } catch (...) {
        if (m_connection->inTransaction())
            m_connection->rollbackTrans();
        throw;
    }
    // The number of rows inserted, which can be fewer than rows.size().
    return stored;
}

QString FaultyRowsCsv(const QStringList &headings, const std::vector<ImportRow> &rows)
{
    // The heading gets one more column at the end, for the reason.
    QString out = CsvLine(QStringList(headings) << QStringLiteral("错误原因"));
    for (const ImportRow &row : rows) {
        // Only rows with errors are written: their original fields, then every reason joined with
        // a full-width semicolon. The output is comma-separated whatever separator the input file
        // used.
        if (row.hasError())
            out += CsvLine(QStringList(row.fields) << row.errors.join(QStringLiteral("；")));
    }
    return out;
}
