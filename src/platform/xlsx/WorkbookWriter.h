#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <functional>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// Told how far a long export has come (rows done of total); answers false to cancel it.
using ExportProgress = std::function<bool(int done, int total)>;

// A new .xlsx workbook of one sheet, written beside its target under a temporary name and
// renamed onto the target by finish() only when everything was written: a failure or a
// discard leaves no file. Rows go to disk as they are completed, so cells must come row by
// row (rows and columns from 0), columns increasing within a row.
class WorkbookWriter {
public:
    explicit WorkbookWriter(const QString &path);
    ~WorkbookWriter(); // discards an unfinished workbook
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    bool ok() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }

    void setTitle(const QString &title); // the document's title property

    // Always a string cell: "00123" keeps its zeros.
    void writeText(int row, int column, const QString &text);
    void writeNumber(int row, int column, double value);
    // A number shown with two decimals ("0.00").
    void writeAmount(int row, int column, double value);
    // A real date cell shown "yyyy-mm-dd hh:mm:ss".
    void writeDateTime(int row, int column, QDate date, QTime time = QTime(0, 0));
    // An empty cell needs nothing written: a cell left out is empty.

    // Closes the workbook and puts it in place; false (with errorString) when it failed, and
    // then no file is left, neither the target nor the temporary one.
    bool finish();
    // Drops the workbook; nothing is left on disk.
    void discard();

private:
    bool canWrite();
    void check(int result);
    void fail(const QString &reason);
    void removeTemporary();

    QString m_path;
    QString m_temporary;
    QString m_error;
    QByteArray m_title;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_amountFormat = nullptr;
    lxw_format *m_dateFormat = nullptr;
};
