#include "WorkbookWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <cmath>
#include <locale.h>

namespace {

// The library writes numbers (cells, page margins) with printf, which follows the C library's
// locale: under a decimal-comma locale the sheet would say "12,5", which no spreadsheet program
// reads as 12.5. Every call into it runs in the "C" locale of this thread for its duration.
class CNumbers {
public:
    CNumbers() : m_previous(uselocale(cLocale())) {}
    ~CNumbers() { uselocale(m_previous); }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    static locale_t cLocale()
    {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t m_previous;
};

} // namespace

WorkbookWriter::WorkbookWriter(const QString &path) : m_path(path)
{
    const CNumbers cNumbers;
    // Reserve a temporary name in the target's folder, so the final rename stays on one file
    // system and a folder we cannot write to fails here, before any row is read.
    QTemporaryFile reserve(QFileInfo(path).absolutePath() + QStringLiteral("/.export-XXXXXX.xlsx.part"));
    reserve.setAutoRemove(false);
    if (!reserve.open()) {
        m_error = reserve.errorString();
        return;
    }
    m_temporary = reserve.fileName();
    reserve.close();

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are done: 10^5 rows stay small
    m_workbook = workbook_new_opt(QFile::encodeName(m_temporary).constData(), &options);
    if (m_workbook)
        m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    if (!m_sheet) {
        fail(QString::fromUtf8(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED)));
        return;
    }
    m_amountFormat = workbook_add_format(m_workbook);
    format_set_num_format(m_amountFormat, "0.00");
    m_dateFormat = workbook_add_format(m_workbook);
    format_set_num_format(m_dateFormat, "yyyy-mm-dd hh:mm:ss");
}

WorkbookWriter::~WorkbookWriter()
{
    discard();
}

void WorkbookWriter::setTitle(const QString &title)
{
    const CNumbers cNumbers;
    if (!canWrite())
        return;
    m_title = title.toUtf8();
    lxw_doc_properties properties = {};
    properties.title = m_title.data();
    check(workbook_set_properties(m_workbook, &properties));
}

void WorkbookWriter::writeText(int row, int column, const QString &text)
{
    const CNumbers cNumbers;
    if (canWrite())
        check(worksheet_write_string(m_sheet, lxw_row_t(row), lxw_col_t(column), text.toUtf8().constData(), nullptr));
}

void WorkbookWriter::writeNumber(int row, int column, double value)
{
    const CNumbers cNumbers;
    if (!std::isfinite(value)) {
        // A spreadsheet has no infinite number; keep what the database held as its text.
        writeText(row, column, QString::number(value));
        return;
    }
    if (canWrite())
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, nullptr));
}

void WorkbookWriter::writeAmount(int row, int column, double value)
{
    const CNumbers cNumbers;
    if (canWrite())
        check(worksheet_write_number(m_sheet, lxw_row_t(row), lxw_col_t(column), value, m_amountFormat));
}

void WorkbookWriter::writeDateTime(int row, int column, QDate date, QTime time)
{
    const CNumbers cNumbers;
    if (!canWrite())
        return;
    lxw_datetime value = {};
    value.year = date.year();
    value.month = date.month();
    value.day = date.day();
    value.hour = time.hour();
    value.min = time.minute();
    value.sec = time.second() + time.msec() / 1000.0;
    check(worksheet_write_datetime(m_sheet, lxw_row_t(row), lxw_col_t(column), &value, m_dateFormat));
}

bool WorkbookWriter::finish()
{
    const CNumbers cNumbers;
    if (!canWrite()) {
        discard();
        return false;
    }
    const lxw_error closed = workbook_close(m_workbook); // frees the workbook in any case
    m_workbook = nullptr;
    m_sheet = nullptr;
    if (closed != LXW_NO_ERROR) {
        fail(QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile written(m_temporary);
    // rename() never replaces an existing file: a name taken meanwhile is a failure, not a loss.
    if (!written.rename(m_path)) {
        fail(written.errorString());
        return false;
    }
    m_temporary.clear();
    return true;
}

void WorkbookWriter::discard()
{
    const CNumbers cNumbers;
    if (m_workbook) {
        lxw_workbook_free(m_workbook);
        m_workbook = nullptr;
        m_sheet = nullptr;
    }
    removeTemporary();
}

bool WorkbookWriter::canWrite()
{
    return m_error.isEmpty() && m_sheet;
}

void WorkbookWriter::check(int result)
{
    if (result != LXW_NO_ERROR)
        fail(QString::fromUtf8(lxw_strerror(lxw_error(result))));
}

void WorkbookWriter::fail(const QString &reason)
{
    if (m_error.isEmpty())
        m_error = reason;
    discard();
}

void WorkbookWriter::removeTemporary()
{
    if (!m_temporary.isEmpty()) {
        QFile::remove(m_temporary);
        m_temporary.clear();
    }
}
