/*
 * Shared helpers for the benchmark programs: timing, memory reading, output, command-line options,
 * the test database and the period boundaries. PlainScan reads every column of a query's rows
 * through the sqlite3 C API. RunBareFloorIfAsked and BareFloor run that scan in a fresh copy of
 * the same executable, and pass the result back as one line of standard output. LastPeriods and
 * PeriodCondition turn the newest expense date into the month and year ranges that the benchmarks
 * query.
 */
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

double Seconds(const std::function<void()> &work)
{
    // A steady clock is used so that wall-clock adjustments cannot skew the measured interval.
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ResidentMb()
{
    // VmRSS is reported in kB, so dividing by 1024 gives MB; without that line (or without /proc)
    // the result is 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void Print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QString Ms(double seconds)
{
    // Field width 8 with one decimal: 0.1234 s becomes "   123.4 ms", so columns line up.
    return QStringLiteral("%1 ms").arg(seconds * 1000.0, 8, 'f', 1);
}

int IntOption(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    // Index 0 is the program name, so a match there is ignored; a name given last with no value
    // also falls back.
    return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

QString BenchDatabase(const QStringList &args, const CompanyShape &shape)
{
    if (const qsizetype at = args.indexOf(QLatin1String("--db")); at > 0 && at + 1 < args.size())
        return args[at + 1];
    // The file is named after the shape, and its directory is created before generation because
    // GenerateCompany writes to that path.
    const QString path = QStringLiteral(QUORAVEL_BENCH_DATA) + QLatin1Char('/') + shape.name + QStringLiteral(".db");
    if (QFileInfo::exists(path))
        return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const GeneratedCompany made = GenerateCompany(path, shape);
    if (!made.error.isEmpty()) {
        Print(QStringLiteral("cannot generate %1: %2").arg(path, made.error));
        return QString();
    }
    Print(QStringLiteral("generated the %1 company in %2 s").arg(shape.name).arg(made.seconds, 0, 'f', 2));
    return path;
}

double PlainScan(const QString &path, const QString &sql, long &rows, const std::function<void()> &before)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray text = sql.toUtf8();
    // Volatile so the compiler cannot drop the column reads whose values nothing else uses.
    volatile long checksum = 0;
    // Run twice and time the second run, so the file's pages are in the cache as they are for
    // the reader that is compared with it.
    double s = 0;
    for (int run = 0; run < 2; ++run) {
        // Reset on each run so the count reflects only the timed run.
        rows = 0;
        if (before)
            before();
        s = Seconds([&] {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    checksum = checksum + long(sqlite3_column_int64(stmt, c));
                    break;
                case SQLITE_FLOAT:
                    checksum = checksum + long(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT:
                    // A text adds its first byte and its length, so its contents are actually
                    // fetched.
                    checksum = checksum + sqlite3_column_text(stmt, c)[0] + sqlite3_column_bytes(stmt, c);
                    break;
                default:
                    break;
                }
            }
        }
        sqlite3_finalize(stmt);
        });
    }
    sqlite3_close(db);
    return s;
}

int RunBareFloorIfAsked(int argc, char **argv)
{
    // Expects exactly: program, --bare-floor, database path, SQL, run count; anything else returns
    // -1 so main continues normally.
    if (argc != 5 || std::strcmp(argv[1], "--bare-floor") != 0)
        return -1;
    const int runs = std::max(1, std::atoi(argv[4]));
    long rows = 0;
    double fastest = 1e30;
    for (int run = 0; run < runs; ++run)
        fastest = std::min(fastest, PlainScan(QString::fromLocal8Bit(argv[2]), QString::fromUtf8(argv[3]), rows));
    // One line "seconds rows flag", which BareFloor splits on spaces.
    std::printf("%.9f %ld %d\n", fastest, rows, int(UpperVectorStateInUse()));
    return 0;
}

double BareFloor(const QString &path, const QString &sql, int runs)
{
    QProcess child;
    // Restarting the running executable gives a process where Qt has not run, because main calls
    // RunBareFloorIfAsked before creating any Qt object.
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--bare-floor"), path, sql, QString::number(runs)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        Print(QStringLiteral("the floor could not be measured in a process of its own: %1").arg(child.errorString()));
        return 0;
    }
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(u' ');
    // The third field is 1 when even the child found the upper vector state in use.
    if (out.size() == 3 && out[2].trimmed() == QLatin1String("1"))
        Print(QStringLiteral("note: the bare process had the vector registers in use"));
    return out.value(0).toDouble();
}

bool UpperVectorStateInUse()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // Gives up unless AVX exists and CPUID leaf 0xD, sub-leaf 1 reports support for XGETBV with
    // ECX=1, which reads the in-use state bits.
    if (!__builtin_cpu_supports("avx") || !__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2)))
        return false;
    unsigned low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    // Bit 2 of that mask is the AVX (upper YMM) state component.
    return (low & (1u << 2)) != 0;
#else
    return false;
#endif
}

BenchPeriods LastPeriods(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    // The first ten characters give the date part of the newest OcrDate text.
    sqlite3_prepare_v2(db, "Select substr(Max(OcrDate), 1, 10) from TBillDetail", -1, &stmt, nullptr);
    QDate newest;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
        newest = QDate::fromString(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))), Qt::ISODate);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (!newest.isValid())
        newest = QDate::currentDate();
    BenchPeriods periods;
    periods.last = QDate(newest.year(), newest.month(), newest.daysInMonth());
    periods.monthFirst = QDate(periods.last.year(), periods.last.month(), 1);
    // Example: a newest row on 15 March gives last 31 March, monthFirst 1 March and yearFirst 1
    // April of the previous year, i.e. twelve whole months.
    periods.yearFirst = periods.monthFirst.addMonths(-11);
    return periods;
}

QString PeriodCondition(const QDate &first, const QDate &last)
{
    // The upper bound is the day after last, exclusive, so OcrDate texts that carry a time on the
    // last day still compare below it.
    return QStringLiteral(" Where OcrDate>='%1' And OcrDate<'%2'")
        .arg(first.toString(Qt::ISODate), last.addDays(1).toString(Qt::ISODate));
}

double ProcessSeconds(const QString &program, const QStringList &arguments, int runs)
{
    double fastest = 1e30;
    for (int run = 0; run < runs; ++run) {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        process.start(program, arguments);
        const bool ended = process.waitForFinished(-1);
        // Measured right after the wait, so it covers the process's start, run and exit.
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            Print(QStringLiteral("%1 failed: %2 (exit code %3)").arg(program, process.errorString()).arg(process.exitCode()));
            // The first failing run ends the loop, so the reason is printed once.
            return 0;
        }
        fastest = std::min(fastest, seconds);
    }
    return fastest;
}
