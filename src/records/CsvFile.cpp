/*
 * Detects how a CSV file is encoded and separated, splits its text into records and writes records
 * back as CSV lines. DetectCsvFormat picks the encoding from a byte order mark or from the UTF-8
 * validity of all the bytes. It then decodes at most the first 64 KiB, and DetectCsvSeparator
 * tries each candidate on the first 20 records that ParseCsv returns. DecodeCsv turns the whole
 * file into text for ParseCsv, and CsvLine writes comma-separated, quoted output.
 */
#include "records/CsvFile.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <array>

namespace {

// Only this much of the start is examined for binary content and for the separator, so detection
// costs the same however large the file is.
constexpr qsizetype kSniffBytes = 64 * 1024;

bool hasUtf8Bom(const QByteArray &bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

// Well-formed UTF-8: GBK's two-byte characters almost never are.
bool isUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar c = p[i];
        // Lead bytes C0, C1 and F5 to FF never start a sequence. Every other non-ASCII lead sets
        // how many 10xxxxxx continuation bytes must follow.
        int follow = 0;
        if (c < 0x80)
            follow = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            follow = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            follow = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            follow = 3;
        else
            return false;
        // A sequence whose continuation bytes would run past the end makes the whole text invalid.
        if (i + follow >= n)
            return false;
        for (int k = 1; k <= follow; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

} // namespace

bool LooksBinary(const QByteArray &bytes)
{
    const QByteArray head = bytes.left(kSniffBytes);
    if (head.contains('\0'))
        return true;
    // Tab, line feed, carriage return and form feed count as text. Example: in a full 65536-byte
    // head, 3277 other control bytes give 65540 > 65536, so it is binary; 3276 give 65520, so it
    // is not. An empty input is never binary.
    qsizetype controls = 0;
    for (const char c : head) {
        const uchar u = uchar(c);
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r' && u != '\f')
            ++controls;
    }
    return controls * 20 > head.size(); // more than 5 %
}

CsvEncoding DetectCsvEncoding(const QByteArray &bytes)
{
    // The byte order mark wins even if the rest is not valid UTF-8. Without one, a single invalid
    // sequence anywhere makes the file GBK, and pure ASCII counts as UTF-8.
    if (hasUtf8Bom(bytes))
        return CsvEncoding::Utf8Bom;
    return isUtf8(bytes) ? CsvEncoding::Utf8 : CsvEncoding::Gbk;
}

QChar DetectCsvSeparator(const QString &text)
{
    const std::array<QChar, 3> candidates{u',', u';', u'\t'};
    // Comma is returned when no candidate gives its first record at least two fields. Starting at
    // -1 lets the first candidate that scores win.
    QChar best = u',';
    int bestScore = -1;
    for (const QChar separator : candidates) {
        const QList<QStringList> records = ParseCsv(text, separator, 20);
        if (records.isEmpty())
            continue;
        const qsizetype width = records.first().size();
        if (width < 2)
            continue;
        // Records as wide as the heading count; a ragged split counts less.
        const auto even = std::count_if(records.begin(), records.end(),
                                        [width](const QStringList &r) { return r.size() == width; });
        // The share of even records dominates and the width only breaks ties. Example: a comma
        // giving all 20 records 3 fields scores 100003, and a semicolon giving 18 of 20 records 5
        // fields scores 90005, so comma wins. On equal scores the earlier candidate stays, since
        // the comparison is strict.
        const int score = int(even * 100 / records.size()) * 1000 + int(std::min<qsizetype>(width, 999));
        if (score > bestScore) {
            bestScore = score;
            best = separator;
        }
    }
    return best;
}

CsvFormat DetectCsvFormat(const QByteArray &bytes)
{
    CsvFormat format;
    format.encoding = DetectCsvEncoding(bytes);
    // The separator is judged on the decoded head only; the encoding was judged on all the bytes.
    format.separator = DetectCsvSeparator(DecodeCsv(bytes.left(kSniffBytes), format.encoding));
    return format;
}

QString DecodeCsv(const QByteArray &bytes, CsvEncoding encoding)
{
    // The mark is stripped even when GBK decoding is asked for.
    const QByteArray body = hasUtf8Bom(bytes) ? bytes.mid(3) : bytes;
    return encoding == CsvEncoding::Gbk ? FromGbk(body) : QString::fromUtf8(body);
}

QList<QStringList> ParseCsv(const QString &text, QChar separator, int limit)
{
    QList<QStringList> records;
    QStringList record;
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto atLineEnd = [&](qsizetype k) { return p[k] == u'\r' || p[k] == u'\n'; };
    // An empty line is skipped only where a record would start. A line break right after a
    // separator ends the record with an empty last field instead.
    while (i < n && (limit < 0 || records.size() < limit)) {
        // A line with nothing on it is no record.
        if (record.isEmpty() && atLineEnd(i)) {
            ++i;
            continue;
        }
        QString field;
        if (p[i] == u'"') {
            // Quoted: separators, line breaks and doubled quotes are part of the field.
            ++i;
            // An unterminated quote takes everything up to the end of the text into the field.
            for (;;) {
                qsizetype start = i;
                while (i < n && p[i] != u'"')
                    ++i;
                field.append(QStringView(p + start, i - start));
                // A doubled quote adds one quote and the scan goes on: "a""b" yields a"b.
                if (i + 1 < n && p[i + 1] == u'"') {
                    field.append(u'"');
                    i += 2;
                    continue;
                }
                if (i < n)
                    ++i; // the closing quote
                break;
            }
            // Text after the closing quote belongs to the field, as spreadsheets read it.
            const qsizetype start = i;
            // Example: "ab"c,d gives the fields abc and d.
            while (i < n && p[i] != separator && !atLineEnd(i))
                ++i;
            field.append(QStringView(p + start, i - start));
        } else {
            const qsizetype start = i;
            while (i < n && p[i] != separator && !atLineEnd(i))
                ++i;
            field = QString(p + start, i - start);
        }
        record.append(field);
        // A separator at the very end of the text still promises a field, so "a," gives two
        // fields. Elsewhere the next pass reads the field, empty if a line break follows.
        if (i < n && p[i] == separator) {
            ++i;
            if (i == n)
                record.append(QString());
            continue;
        }
        // End of the line or of the text: the record is complete.
        if (i < n && p[i] == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            ++i;
        // A CR LF pair counts as one break, and a lone CR or LF also ends the record. At the end
        // of the text this step reaches n + 1, which only ends the loop.
        ++i;
        records.append(record);
        record.clear();
    }
    // Keeps a last record that has no trailing line break, within the limit.
    if (!record.isEmpty() && (limit < 0 || records.size() < limit))
        records.append(record);
    return records;
}

QString CsvLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
    // Quoting reacts to the comma only, because output is always joined with commas. Leading or
    // trailing spaces force quotes too. Example: say "hi" becomes "say ""hi""".
    for (const QString &f : fields) {
        if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r')
            || f.startsWith(u' ') || f.endsWith(u' ')) {
            QString q = f;
            q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out.append(u'"' + q + u'"');
        } else {
            out.append(f);
        }
    }
    // Every line ends with CR LF, the last one included.
    return out.join(u',') + QStringLiteral("\r\n");
}
