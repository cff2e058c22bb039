#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// "By name" order of the whole program: digits, then Latin letters, then Chinese texts in pinyin
// order, the same everywhere. Texts that differ only by case or width still get one fixed order,
// so only equal texts compare equal.
int CompareByName(const QString &a, const QString &b);
inline bool LessByName(const QString &a, const QString &b) { return CompareByName(a, b) < 0; }
void SortByName(QStringList &list);

// A key whose byte order (memcmp / QByteArray operator<) is the by-name order of the texts.
QByteArray NameSortKey(const QString &text);
