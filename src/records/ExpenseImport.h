#pragma once

#include "records/ExpenseRecord.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace db {
class Connection;
}

// The fields of an expense that a column of an imported file can fill.
enum class ImportField { Date, Department, Employee, Category, Amount, ContractNo, Provider, PayStyle, Remarks };
inline constexpr int kImportFieldCount = 9;

QString ImportFieldCaption(ImportField field);
bool ImportFieldRequired(ImportField field);

// For each field the column that fills it, -1 for none.
using ImportMapping = std::array<int, kImportFieldCount>;

// The columns proposed for the fields from the heading texts, Chinese or English; a column
// fills at most one field.
ImportMapping ProposeImportMapping(const QStringList &headings);

// yyyy-MM-dd, yyyy/M/d, yyyy.M.d (a time after the day is ignored) or a spreadsheet serial
// day number; nothing for anything else.
std::optional<QDate> ParseImportDate(const QString &text);

// The amount of `text`, or the reason it is none: not a number, more than two decimals, or
// outside what the entry dialog accepts (0 to 9999999.99).
struct ImportAmount {
    double value = 0;
    QString error;
};
ImportAmount ParseImportAmount(const QString &text);

// One data row of the file, read against the master data.
struct ImportRow {
    int line = 0;          // the record's number in the file, the heading being 1
    QStringList fields;    // as read
    ExpenseRecord record;  // what would be stored
    QStringList errors;    // each with its reason; the import is refused while any row has one
    QString warning;       // the amount exceeds the employee's limit: stored nevertheless
    bool duplicate = false; // looks like an expense already stored
    bool included = true;   // a duplicate is stored only when the user ticks it

    bool hasError() const { return !errors.isEmpty(); }
    bool willStore() const { return !hasError() && (!duplicate || included); }
};

// Called every few hundred rows with the rows done and the total; false cancels.
using ImportProgress = std::function<bool(qsizetype done, qsizetype total)>;

// Reads the rows of a file against the master data and stores them in one transaction.
class ExpenseImport {
public:
    explicit ExpenseImport(db::Connection *connection) : m_connection(connection) {}

    // Reads departments, employees and categories; raises DbError.
    void loadMasterData();

    // The data rows (the heading row excluded) checked one by one; rows whose fields are all
    // empty are left out. Each stored row gets `timeOfDay` on its day, as the entry dialog
    // gives the time at which it was opened.
    std::vector<ImportRow> checkRows(const QList<QStringList> &records, const ImportMapping &mapping,
                                     QTime timeOfDay, const ImportProgress &progress = {}) const;

    // Flags the rows that match a stored expense by day, department, employee, category, amount
    // and contract number; such rows are not included until the user ticks them. Raises DbError.
    void markDuplicates(std::vector<ImportRow> &rows) const;
    // The duplicates found in one pass over the file's period, when that meets fewer stored rows
    // than a look-up per (department, category, day) group would; false when it does not.
    bool markDuplicatesByScan(std::vector<ImportRow> &rows, const std::map<std::string, std::vector<size_t>> &groups) const;

    // Stores every row that willStore() in one transaction: all or none. Raises DbError after
    // rolling back (also when cancelled through `progress`). Refuses rows with errors.
    qsizetype store(const std::vector<ImportRow> &rows, const ImportProgress &progress = {}) const;

    struct Named {
        QString code;
        QString name;
        QString parent; // an employee's department
        QString limit;  // an employee's MaxLimit as the database gives it
    };
    struct Table {
        std::vector<Named> rows;
        QHash<QString, int> byCode;
        QMultiHash<QString, int> byName; // employees: department code, '\n', name
        void add(Named named, const QString &nameKey);
    };

private:
    db::Connection *m_connection;
    Table m_departments, m_employees, m_categories;
};

// The file's faulty rows for fixing in a spreadsheet: the heading and each row with a last
// column giving its reasons.
QString FaultyRowsCsv(const QStringList &headings, const std::vector<ImportRow> &rows);
