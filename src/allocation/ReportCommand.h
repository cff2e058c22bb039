#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The statistics tables without a window, for scripts and scheduled jobs:
//   pQuoravel --report basic|allocation --from yyyy-MM-dd --to yyyy-MM-dd [--include-sub]
//             [--db FILE] --out FILE.csv|FILE.xlsx|FILE.pdf

// Whether the program's arguments ask for the report command (or its help) rather than the
// main window. Looked at before the application object exists.
bool IsReportCommand(const QStringList &arguments);

// Exit codes of the report command.
enum ReportExit { ReportDone = 0, ReportUnreadable = 1, ReportBadArguments = 2 };

// Runs the command; `arguments` without the program name. The default database is the one of
// `programFolder`. Messages go to `err`, the help text to `out`.
int RunReportCommand(const QStringList &arguments, const QString &programFolder, QTextStream &out, QTextStream &err);

// The usage text of --help and of a bad argument.
QString ReportUsage();
