#pragma once

#include "CompanyGenerator.h"

#include <QDate>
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
// `before`, when given, runs right before each run of the statement.
double PlainScan(const QString &path, const QString &sql, long &rows, const std::function<void()> &before = {});

// The floors are measured in a process of their own that holds nothing but the sqlite3 library:
// once Qt has run in a process (its string hash leaves the vector registers in use), every
// read there is slower. A benchmark calls RunBareFloorIfAsked first thing in main() and returns
// its result when it is not negative: it is then that process.
int RunBareFloorIfAsked(int argc, char **argv);
// Seconds of the fastest of `runs` PlainScan of `sql` in such a process; 0 when it failed.
double BareFloor(const QString &path, const QString &sql, int runs);
// Whether the upper halves of this thread's vector registers are in use now (x86 only).
bool UpperVectorStateInUse();

// The last month that holds expenses and the twelve months that end with it.
struct BenchPeriods {
    QDate yearFirst, monthFirst, last;
};
BenchPeriods LastPeriods(const QString &path);
// " Where OcrDate>='first' And OcrDate<'the day after last'"
QString PeriodCondition(const QDate &first, const QDate &last);

// Wall seconds of the fastest of `runs` runs of a program to its end; 0 when a run failed
// (the reason printed once).
double ProcessSeconds(const QString &program, const QStringList &arguments, int runs);
