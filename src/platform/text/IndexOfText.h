#pragma once

#include <QString>
#include <QStringList>

// Index of the first line equal to `text` (case-sensitive), or -1.
int IndexOfText(const QStringList &list, const QString &text);
