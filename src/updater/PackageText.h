#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text files of an update package (catalogue and scripts) as lines. A file is read as
// UTF-8 when it is valid UTF-8 (a byte order mark is dropped) and as GBK otherwise, the code
// page that older packages are written in.
QString DecodePackageText(const QByteArray &bytes);

// Lines end with CR LF, CR or LF; a line break at the very end does not start another line.
QStringList SplitPackageLines(const QString &text);

// Reads the file at `path` into `lines`; false, leaving `lines` alone, when it cannot be read.
bool ReadPackageLines(const QString &path, QStringList &lines);

// The text with blanks and control characters removed at both ends.
QString TrimControls(const QString &text);
