#pragma once

#include <QDate>
#include <QString>

// Text values reach SQL only through these: a single quote inside a value is written twice.
inline QString SqlEscape(const QString &value)
{
    QString result = value;
    return result.replace(QLatin1Char('\''), QLatin1String("''"));
}

// The value between single quotes, ready to stand in a statement.
inline QString QuotedStr(const QString &value)
{
    return QLatin1Char('\'') + SqlEscape(value) + QLatin1Char('\'');
}

// The period pickers' range. Statements bound a period by the day after its last day, written
// yyyy-MM-dd and compared as text: the day after 9999-12-31 would be 10000-01-01, which sorts
// before every date, so the last day stops one short of it.
inline QDate FirstPeriodDay()
{
    return QDate(1000, 1, 1);
}
inline QDate LastPeriodDay()
{
    return QDate(9999, 12, 30);
}
