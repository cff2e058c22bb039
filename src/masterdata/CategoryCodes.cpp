/*
 * Draws the next child code in a category table: the table's SQL reads the highest sibling code,
 * its number part is incremented and padded to four digits behind the parent's code. Failures come
 * back as a status that DrawnCodeMessage turns into the text to show.
 */
#include "masterdata/CategoryCodes.h"

#include "masterdata/CategoryTable.h"
#include "masterdata/MasterMessages.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/text/PadZeros.h"

bool IsDigitCode(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

DrawnCode NextChildCode(const QString &parentCode, const QString &highestSibling)
{
    if (highestSibling.isEmpty())
        return {DrawnCode::Ok, parentCode + QStringLiteral("0001")};

    // The number is what follows the parent's code; a top-level code is all number.
    QString number = highestSibling;
    // Example: sibling "00030012" under "0003" leaves "0012", which gives "00030013". A top-level
    // sibling such as "0012" is four long and is kept whole.
    if (number.size() > 4)
        number.remove(0, parentCode.size());
    if (!IsDigitCode(number))
        return {DrawnCode::NotANumber, QString()};

    bool ok = false;
    const qlonglong highest = number.toLongLong(&ok);
    // A number that toLongLong cannot hold also ends up as Full.
    if (!ok || highest >= kMaxSiblings)
        return {DrawnCode::Full, QString()};
    return {DrawnCode::Ok, parentCode + PadZeros(QString::number(highest + 1), 4)};
}

QString FirstValue(db::DataSet &query, const QString &sql)
{
    query.close();
    query.setCommandText(sql);
    query.open();
    // No row yields an empty string, which NextChildCode treats as having no sibling.
    const QString value = query.isEmpty() ? QString() : query.field(0).asString();
    query.close();
    return value;
}

DrawnCode DrawChildCode(db::DataSet &query, const CategoryTable &table, const QString &parentCode)
{
    QString highest;
    try {
        highest = FirstValue(query, table.maxCodeSql(parentCode));
    } catch (const db::DbError &) {
        // The query is left closed after a failure too.
        query.close();
        return {DrawnCode::QueryFailed, QString()};
    }
    return NextChildCode(parentCode, highest);
}

QString DrawnCodeMessage(DrawnCode::Status status)
{
    switch (status) {
    case DrawnCode::Ok:
        return QString();
    case DrawnCode::Full:
        return QStringLiteral("同级分类最多支持9999个，不能再添加！");
    case DrawnCode::QueryFailed:
    case DrawnCode::NotANumber:
        break;
    }
    // Both failures show the read error text.
    return kReadDataError;
}
