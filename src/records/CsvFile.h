#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Reading and writing the CSV files a spreadsheet saves: the encoding and separator of the
// file, quoted fields with separators, quotes and line breaks inside them.
enum class CsvEncoding { Utf8, Utf8Bom, Gbk };

struct CsvFormat {
    CsvEncoding encoding = CsvEncoding::Utf8;
    QChar separator = u',';
};

// True for bytes that are no text: a NUL byte, or many control characters, near the start.
bool LooksBinary(const QByteArray &bytes);

// The encoding by the byte order mark, then by whether the bytes are valid UTF-8 (else GBK);
// the separator among comma, semicolon and tab that splits the first records most evenly.
CsvFormat DetectCsvFormat(const QByteArray &bytes);
CsvEncoding DetectCsvEncoding(const QByteArray &bytes);
QChar DetectCsvSeparator(const QString &text);

// The text of the file; a byte order mark is dropped whatever encoding is chosen.
QString DecodeCsv(const QByteArray &bytes, CsvEncoding encoding);

// The records of `text`; empty lines are skipped. With `limit` >= 0 at most that many.
QList<QStringList> ParseCsv(const QString &text, QChar separator, int limit = -1);

// One record as a line of comma-separated fields (quoted where needed), ending with CRLF.
QString CsvLine(const QStringList &fields);
