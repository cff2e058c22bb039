#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace db {

// A failure of the database: bad SQL, a refused change, a file that cannot be opened.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = QString())
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql)
    {
    }
    QString message() const { return m_message; }
    QString sql() const { return m_sql; } // the statement that failed, when there was one

private:
    QString m_message;
    QString m_sql;
};

// The database's own reason for a failure, without the driver's generic suffix ("Unable to
// fetch row", translated into the user's language) that Qt appends to it.
inline QString SqlErrorReason(const QSqlError &error)
{
    const QString reason = error.databaseText().trimmed();
    return reason.isEmpty() ? error.driverText().trimmed() : reason;
}

// A message for the user: the window's own text, and the database's reason on a second line.
inline QString FailureWithReason(const QString &text, const DbError &error)
{
    return text + QStringLiteral("\n原因：") + error.message();
}

} // namespace db
