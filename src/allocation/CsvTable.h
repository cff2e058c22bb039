#pragma once

#include <QByteArray>

class StringTable;

// The whole table as CSV: UTF-8 with a byte-order mark (so spreadsheets read the Chinese
// texts), comma-separated, one line per row ending with CR LF, a field quoted (its quotes
// doubled) when it holds a comma, a quote, a CR or an LF.
QByteArray TableToCsv(const StringTable &table);
