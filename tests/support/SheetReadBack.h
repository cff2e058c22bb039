#pragma once

#include <QByteArray>
#include <QDate>
#include <QTime>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

// The first sheet of an .xlsx workbook read back through `unzip`, cell by cell, the way a
// spreadsheet program would see it: the cell's type, its stored value, the text of a string
// cell and the number format of its style.
struct SheetCell {
    QString type;         // "n" for a number, "s"/"inlineStr"/"str" for texts
    QString value;        // the stored number, or the text of a string cell
    QString numberFormat; // "" for General
    bool isText() const { return type == QLatin1String("s") || type == QLatin1String("inlineStr") || type == QLatin1String("str"); }
};

// Excel's serial number of a moment: days since 1899-12-30, the time as a fraction.
inline double ExcelSerial(QDate date, QTime time = QTime(0, 0))
{
    return QDate(1899, 12, 30).daysTo(date) + time.msecsSinceStartOfDay() / 86400000.0;
}

class SheetReadBack {
public:
    static bool unzipAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty(); }

    // One member of the zip; empty when it is missing.
    static QByteArray member(const QString &workbook, const QString &name)
    {
        QProcess unzip;
        unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, name});
        unzip.waitForFinished(60000);
        return unzip.readAllStandardOutput();
    }

    explicit SheetReadBack(const QString &workbook)
    {
        readStrings(member(workbook, QStringLiteral("xl/sharedStrings.xml")));
        readStyles(member(workbook, QStringLiteral("xl/styles.xml")));
        readSheet(member(workbook, QStringLiteral("xl/worksheets/sheet1.xml")));
        core = QString::fromUtf8(member(workbook, QStringLiteral("docProps/core.xml")));
    }

    QHash<QString, SheetCell> cells; // by reference, "A1"
    int lastRow = 0;                 // 1-based number of the last row holding a cell
    QString core;                    // docProps/core.xml

    bool has(const QString &ref) const { return cells.contains(ref); }
    SheetCell cell(const QString &ref) const { return cells.value(ref); }
    QString text(const QString &ref) const { return cells.value(ref).value; }
    // The values of one row from column A on, "" for an empty cell, up to the last cell.
    QStringList row(int number) const
    {
        QStringList values;
        for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
            const auto [column, rowNumber] = split(it.key());
            if (rowNumber != number)
                continue;
            while (values.size() <= column)
                values.append(QString());
            values[column] = it.value().value;
        }
        return values;
    }

private:
    static std::pair<int, int> split(const QString &ref)
    {
        int column = 0;
        int i = 0;
        for (; i < ref.size() && ref.at(i).isLetter(); ++i)
            column = column * 26 + (ref.at(i).unicode() - 'A' + 1);
        return {column - 1, ref.mid(i).toInt()};
    }

    void readStrings(const QByteArray &xml)
    {
        QXmlStreamReader reader(xml);
        QString current;
        bool inItem = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("si")) {
                inItem = true;
                current.clear();
            } else if (inItem && reader.isStartElement() && reader.name() == QLatin1String("t")) {
                current += reader.readElementText();
            } else if (reader.isEndElement() && reader.name() == QLatin1String("si")) {
                m_strings.append(current);
                inItem = false;
            }
        }
    }

    void readStyles(const QByteArray &xml)
    {
        QHash<int, QString> formats;
        QXmlStreamReader reader(xml);
        bool inCellXfs = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("numFmt")) {
                formats.insert(reader.attributes().value(QLatin1String("numFmtId")).toInt(),
                               reader.attributes().value(QLatin1String("formatCode")).toString());
            } else if (reader.isStartElement() && reader.name() == QLatin1String("cellXfs")) {
                inCellXfs = true;
            } else if (reader.isEndElement() && reader.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            } else if (inCellXfs && reader.isStartElement() && reader.name() == QLatin1String("xf")) {
                const int id = reader.attributes().value(QLatin1String("numFmtId")).toInt();
                // 2 is the built-in "0.00"; 0 is General.
                m_styleFormats.append(id == 0 ? QString() : id == 2 ? QStringLiteral("0.00") : formats.value(id, QString::number(id)));
            }
        }
    }

    void readSheet(const QByteArray &xml)
    {
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) {
            reader.readNext();
            if (!reader.isStartElement() || reader.name() != QLatin1String("c"))
                continue;
            const QString ref = reader.attributes().value(QLatin1String("r")).toString();
            SheetCell cell;
            cell.type = reader.attributes().value(QLatin1String("t")).toString();
            if (cell.type.isEmpty())
                cell.type = QStringLiteral("n");
            cell.numberFormat = m_styleFormats.value(reader.attributes().value(QLatin1String("s")).toInt());
            while (!(reader.isEndElement() && reader.name() == QLatin1String("c")) && !reader.atEnd()) {
                reader.readNext();
                if (reader.isStartElement() && (reader.name() == QLatin1String("v") || reader.name() == QLatin1String("t")))
                    cell.value += reader.readElementText();
            }
            if (cell.type == QLatin1String("s"))
                cell.value = m_strings.value(cell.value.toInt());
            cells.insert(ref, cell);
            lastRow = std::max(lastRow, split(ref).second);
        }
    }

    QStringList m_strings;
    QStringList m_styleFormats;
};
