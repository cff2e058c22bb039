/*
 * Gives tests a database connection of their own on the throw-away folder's database. It adds two
 * helpers that run a statement or read one value, turning database errors into warnings instead of
 * exceptions.
 */
#include "DbFixture.h"

#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"

#include <QDebug>

DbFixture::DbFixture(TempProgramFolder::Content content)
    : folder(content), m_connection(std::make_unique<db::Connection>())
{
    m_connection->setConnectionString(folder.databasePath());
    // When the folder could not be made, the connection stays closed and only a warning records
    // why.
    if (folder.isValid())
        m_connection->open();
    else
        qWarning() << "fixture database:" << folder.error();
}

bool DbFixture::exec(const QString &sql) const
{
    return ExecStatement(m_connection.get(), sql);
}

QString DbFixture::value(const QString &sql) const
{
    return FirstValue(m_connection.get(), sql);
}

bool ExecStatement(db::Connection *connection, const QString &sql)
{
    try {
        connection->execute(sql);
        return true;
    } catch (const db::DbError &e) {
        qWarning().noquote() << "statement failed:" << e.message() << "\n" << sql;
        return false;
    }
}

QString FirstValue(db::Connection *connection, const QString &sql)
{
    db::DataSet ds(connection);
    ds.setCommandText(sql);
    try {
        ds.open();
    } catch (const db::DbError &e) {
        qWarning().noquote() << "query failed:" << e.message() << "\n" << sql;
        // This marker is distinct from the empty string returned for a query with no rows.
        return QStringLiteral("<error>");
    }
    return ds.isEmpty() ? QString() : ds.field(0).asString();
}
