#include "records/CsvFile.h"

#include "platform/text/Gbk.h"

#include <algorithm>
#include <array>

namespace {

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
    if (hasUtf8Bom(bytes))
        return CsvEncoding::Utf8Bom;
    return isUtf8(bytes) ? CsvEncoding::Utf8 : CsvEncoding::Gbk;
}

QChar DetectCsvSeparator(const QString &text)
{
    const std::array<QChar, 3> candidates{u',', u';', u'\t'};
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
    format.separator = DetectCsvSeparator(DecodeCsv(bytes.left(kSniffBytes), format.encoding));
    return format;
}

QString DecodeCsv(const QByteArray &bytes, CsvEncoding encoding)
{
    const QByteArray body = hasUtf8Bom(bytes) ? bytes.mid(3) : bytes;
    return encoding == CsvEncoding::Gbk ? FromGbk(body) : QString::fromUtf8(body);
}

QList<QStringList> ParseCsv(const QString &text, QChar separator, int limit)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;     // inside a quoted field
    bool fieldStarted = false;
    auto endRecord = [&] {
        if (fieldStarted || !record.isEmpty()) {
            record.append(field);
            records.append(record);
        }
        record.clear();
        field.clear();
        fieldStarted = false;
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (limit >= 0 && records.size() >= limit)
            return records;
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text.at(i + 1) == u'"') {
                    field.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        if (c == u'"' && field.isEmpty()) {
            quoted = true;
            fieldStarted = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
            fieldStarted = true;
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
                ++i;
            endRecord();
        } else {
            field.append(c);
            fieldStarted = true;
        }
    }
    if (limit < 0 || records.size() < limit)
        endRecord();
    return records;
}

QString CsvLine(const QStringList &fields)
{
    QStringList out;
    out.reserve(fields.size());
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
    return out.join(u',') + QStringLiteral("\r\n");
}
