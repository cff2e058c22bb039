#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

double Seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double ResidentMb()
{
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
    return QStringLiteral("%1 ms").arg(seconds * 1000.0, 8, 'f', 1);
}

int IntOption(const QStringList &args, const QString &name, int fallback)
{
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
}

QString BenchDatabase(const QStringList &args, const CompanyShape &shape)
{
    if (const qsizetype at = args.indexOf(QLatin1String("--db")); at > 0 && at + 1 < args.size())
        return args[at + 1];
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

double PlainScan(const QString &path, const QString &sql, long &rows)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray text = sql.toUtf8();
    volatile long checksum = 0;
    // Run twice and time the second run, so the file's pages are in the cache as they are for
    // the reader that is compared with it.
    double s = 0;
    for (int run = 0; run < 2; ++run) {
        rows = 0;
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
