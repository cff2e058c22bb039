/*
 * Turns the raw bytes of update package text files into lines. DecodePackageText tries strict
 * UTF-8 and falls back to GBK on any decoding error. SplitPackageLines breaks the text on CR, LF
 * or CR LF. ReadPackageLines chains reading, decoding and splitting.
 */
#include "updater/PackageText.h"

#include "platform/text/Gbk.h"

#include <QFile>
#include <QStringDecoder>

QString DecodePackageText(const QByteArray &bytes)
{
    // Stateless keeps no partial sequence between calls, so bytes cut off in the middle of a
    // character count as an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return FromGbk(bytes);
}

QStringList SplitPackageLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR LF is one break: the LF is skipped, so "a\r\nb" gives "a" and "b" with no empty line
        // between them.
        if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // With "a\n\n" the last break leaves start == n, so the result is "a" and "" and no further
    // empty line.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool ReadPackageLines(const QString &path, QStringList &lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    // readAll can return partial data on an error; returning here leaves `lines` unchanged.
    if (file.error() != QFileDevice::NoError)
        return false;
    lines = SplitPackageLines(DecodePackageText(bytes));
    return true;
}

QString TrimControls(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    // Every code unit at or below 0x20 counts, so tabs, CR and NUL go too, while a non-breaking
    // space stays.
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}
