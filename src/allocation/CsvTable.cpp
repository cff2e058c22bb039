/*
 * Turns a StringTable into CSV bytes: TableToCsv walks the rows, then the columns, puts the commas
 * and line ends in itself, and hands each cell to appendField, which quotes and escapes the cell
 * only when it needs to.
 */
#include "allocation/CsvTable.h"

#include "platform/grid/StringTable.h"

namespace {

void appendField(QByteArray &out, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The UTF-8 bytes are checked, not the characters. A multibyte character never holds these
    // ASCII bytes, so a Chinese text is quoted only for its own commas, quotes or line breaks.
    const bool quoted = bytes.contains(',') || bytes.contains('"') || bytes.contains('\r') || bytes.contains('\n');
    if (!quoted) {
        out += bytes;
        return;
    }
    out += '"';
    for (char c : bytes) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

} // namespace

QByteArray TableToCsv(const StringTable &table)
{
    QByteArray out("\xEF\xBB\xBF");
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < table.columnCount(); ++column) {
            if (column > 0)
                out += ',';
            appendField(out, table.cell(column, row));
        }
        out += "\r\n";
    }
    return out;
}
