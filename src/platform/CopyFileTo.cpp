/*
 * Copies a file in 64 KiB chunks. At the first failed open, read, write or flush it throws
 * FileError with the path and Qt's error text.
 */
#include "platform/CopyFileTo.h"

#include "platform/FileError.h"

#include <QFile>

void CopyFileTo(const QString &source, const QString &destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot open file \"%1\": %2").arg(source, in.errorString()));
    QFile out(destination);
    // Truncate empties the destination at once, so an empty source yields an empty file and a
    // later failure leaves it partial.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FileError(QStringLiteral("Cannot create file \"%1\": %2").arg(destination, out.errorString()));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            throw FileError(QStringLiteral("Read error on \"%1\": %2").arg(source, in.errorString()));
        if (n == 0)
            break;
        if (out.write(buffer, n) != n)
            throw FileError(QStringLiteral("Write error on \"%1\": %2").arg(destination, out.errorString()));
    }
    if (!out.flush())
        throw FileError(QStringLiteral("Write error on \"%1\": %2").arg(destination, out.errorString()));
}
