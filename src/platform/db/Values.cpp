/*
 * Converts QVariant values read from or bound for the database into text, integers, doubles and
 * date-times. NULL and blank text give an empty, zero or invalid result. Text that does not parse
 * raises DbError naming the value and, when one is given, the field. Date-times are built in UTC
 * from their wall-clock parts.
 */
#include "platform/db/Values.h"

#include "platform/db/DbError.h"

#include <cmath>

namespace db {

namespace {

[[noreturn]] void conversionError(const QVariant &value, const QString &fieldName, const char *kind)
{
    // Gives, for example, "'abc' is not a valid integer value", with " for field '…'" appended
    // only when a field name is given.
    throw DbError(QStringLiteral("'%1' is not a valid %2 value%3")
                      .arg(value.toString(), QString::fromLatin1(kind),
                           fieldName.isEmpty() ? QString() : QStringLiteral(" for field '%1'").arg(fieldName)));
}

bool isFloatValue(const QVariant &value)
{
    return value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float;
}

} // namespace

// Bool, Short and UShort do not count as numbers here, so they go through the text path of the
// conversions below.
bool isNumberValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString valueToText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (isFloatValue(value)) // up to 15 significant digits, no binary noise
        return QString::number(value.toDouble(), 'g', 15);
    return value.toString();
}

qint64 valueToInteger(const QVariant &value, const QString &fieldName)
{
    if (value.isNull())
        return 0;
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (isFloatValue(value))
        return qint64(std::llround(value.toDouble()));
    if (isNumberValue(value))
        return value.toLongLong();
    // The text is trimmed first, so " 42 " gives 42; "4.2" fails toLongLong and raises.
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 result = text.toLongLong(&ok);
    if (!ok)
        conversionError(value, fieldName, "integer");
    return result;
}

double valueToFloat(const QVariant &value, const QString &fieldName)
{
    if (value.isNull())
        return 0.0;
    // Covers floats as well, since isNumberValue includes Double and Float.
    if (isNumberValue(value))
        return value.toDouble();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    const double result = text.toDouble(&ok);
    if (!ok)
        conversionError(value, fieldName, "floating point");
    return result;
}

QDateTime valueToDateTime(const QVariant &value, const QString &fieldName)
{
    // Stored date-times carry no zone: they are read as plain wall-clock values (kept in UTC,
    // which has no gaps or repeats), never through the machine's local time.
    if (value.isNull())
        return QDateTime();
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime given = value.toDateTime();
        // The given date and time are kept and only relabelled as UTC, so the clock reading does
        // not change.
        return given.isValid() ? QDateTime(given.date(), given.time(), Qt::UTC) : QDateTime();
    }
    if (value.typeId() == QMetaType::QDate)
        return QDateTime(value.toDate(), QTime(0, 0), Qt::UTC);
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return QDateTime();
    QDate day;
    QTime time(0, 0);
    // Exactly ten characters is a bare day. Longer text needs a space or 'T' at position 10, and
    // the rest is read as an ISO time with optional milliseconds. Any other length leaves `day`
    // invalid and raises.
    if (text.size() == 10) {
        day = QDate::fromString(text, Qt::ISODate);
    } else if (text.size() > 11 && (text.at(10) == u' ' || text.at(10) == u'T')) {
        day = QDate::fromString(text.left(10), Qt::ISODate);
        time = QTime::fromString(text.mid(11), Qt::ISODateWithMs);
    }
    if (!day.isValid() || !time.isValid())
        conversionError(value, fieldName, "date");
    return QDateTime(day, time, Qt::UTC);
}

QString dateTimeToText(const QDateTime &value)
{
    // Writes the value with the kDateTimeFormat pattern.
    return value.toString(QString::fromLatin1(kDateTimeFormat));
}

} // namespace db
