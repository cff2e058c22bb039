#pragma once

#include "CompanyGenerator.h"

#include <QString>
#include <QStringList>

#include <functional>

// Pieces every benchmark uses: a clock, the resident memory, output lines and the database.
double Seconds(const std::function<void()> &work);
double ResidentMb(); // of this process
void Print(const QString &line);
QString Ms(double seconds); // "  123.4 ms"
// The value after `name` on the command line, or `fallback`.
int IntOption(const QStringList &args, const QString &name, int fallback);
// The database given with --db, or the company of `shape` in bench/data, generated on first
// use; "" after printing why it could not be made.
QString BenchDatabase(const QStringList &args, const CompanyShape &shape);
// Seconds to run `sql` through the sqlite3 C API with every column read (texts as their
// UTF-8 bytes), the floor any reader of those rows stands on; `rows` gets the row count.
double PlainScan(const QString &path, const QString &sql, long &rows);
