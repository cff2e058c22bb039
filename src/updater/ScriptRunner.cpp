#include "updater/ScriptRunner.h"

#include "platform/db/Command.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "updater/PackageText.h"

#include <sqlite3.h>

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// Whether the file the connection has open is no longer the one at its path (renamed over,
// or deleted). A closed connection counts as moved: it has to be opened anyway.
bool fileHasMoved(db::Connection &connection)
{
    if (!connection.connected())
        return true;
    int moved = 0;
    if (sqlite3_file_control(connection.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}

} // namespace

bool IsGoSeparator(const QString &line)
{
    return TrimControls(line).compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

QStringList ScriptBatches(const QStringList &lines)
{
    QStringList batches;
    QString batch;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (IsGoSeparator(line)) {
            batches.append(batch);
            batch.clear();
            continue;
        }
        batch += line + kLineEnd;
        if (i == lines.size() - 1 && !TrimControls(batch).isEmpty())
            batches.append(batch);
    }
    return batches;
}

int ExecuteOnCurrentFile(db::Connection &connection, const QString &sql)
{
    if (fileHasMoved(connection)) {
        connection.close();
        connection.open();
    }
    db::Command command(&connection);
    command.setCommandText(sql);
    return command.execute();
}

void ExeASQLFile(db::Connection &connection, const QString &path, QStringList *lines)
{
    QStringList script;
    if (!ReadPackageLines(path, script))
        return;
    if (lines)
        *lines = script;
    for (const QString &batch : ScriptBatches(script)) {
        try {
            ExecuteOnCurrentFile(connection, batch);
        } catch (const db::DbError &) {
            // A failing batch is passed over so the rest of the script and the update go on.
        }
    }
}
