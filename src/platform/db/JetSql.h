#pragma once

#include <QString>

namespace db {

// Rewrites the Access spelling that SQLite does not read: date literals #yyyy-MM-dd# become
// 'yyyy-MM-dd'. [Column] is left alone (SQLite takes it as a name); text between single or
// double quotes or brackets is left exactly as it is.
QString translateJetSql(const QString &sql);

} // namespace db
