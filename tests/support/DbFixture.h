#pragma once

#include "TempProgramFolder.h"
#include "platform/db/Connection.h"

#include <memory>

// A connection of its own, open on a fresh throw-away database: the fixture of the
// widget-free code, which takes its connection as an argument.
class DbFixture {
public:
    explicit DbFixture(TempProgramFolder::Content content = TempProgramFolder::SchemaOnly);

    TempProgramFolder folder;

    db::Connection *connection() const { return m_connection.get(); }
    // Runs a statement on the connection; fails the test on error (use in QVERIFY).
    bool exec(const QString &sql) const;
    // First column of the first row, through a dataset of its own.
    QString value(const QString &sql) const;

private:
    std::unique_ptr<db::Connection> m_connection;
};

// Runs a statement; warns with the statement and returns false when it fails.
bool ExecStatement(db::Connection *connection, const QString &sql);
// First column of the first row, through a dataset of its own; "<error>" when the query fails.
QString FirstValue(db::Connection *connection, const QString &sql);
