/*
 * Parses catalogue lines into a version and an entry, and entries into a kind and names. It
 * chooses the entries newer than the installed version and checks local names before they become
 * paths.
 */
#include "updater/UpdateCatalogue.h"

#include "platform/text/IndexOfText.h"

#include <QDir>

QString CatalogueVersion(const QString &line)
{
    return line.left(kVersionWidth);
}

QString CatalogueEntry(const QString &line)
{
    return line.mid(kVersionWidth);
}

EntryParts SplitEntry(const QString &entry)
{
    EntryParts parts;
    const qsizetype close = entry.indexOf(u']');
    // mid(1) skips the first character as the opening bracket: "[SQL]a.sql\tb.sql" gives kind
    // "SQL", local "a.sql" and remote "b.sql". Without "]" the kind is everything after the first
    // character and both names stay empty.
    parts.kind = close < 0 ? entry.mid(1) : entry.mid(1, close - 1);
    const QString rest = close < 0 ? QString() : entry.mid(close + 1);
    const qsizetype tab = rest.indexOf(u'\t');
    if (tab < 0) {
        parts.remoteName = rest;
    } else {
        parts.localName = rest.left(tab);
        parts.remoteName = rest.mid(tab + 1);
    }
    return parts;
}

QString LocalNameAfter(const QString &entry, const QString &prefix, bool *matches)
{
    *matches = entry.startsWith(prefix, Qt::CaseSensitive);
    if (!*matches)
        return QString();
    const QString rest = entry.mid(prefix.size());
    const qsizetype tab = rest.indexOf(u'\t');
    // With no tab the result is empty even when *matches is true.
    return tab < 0 ? QString() : rest.left(tab);
}

EntryChoice ChooseEntries(const QStringList &lines, const QString &installedVer)
{
    EntryChoice choice;
    choice.newVer = installedVer;
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString version = CatalogueVersion(lines.at(i));
        const QString entry = CatalogueEntry(lines.at(i));
        // Versions compare as QString code units, so "9" is above "10"; an entry already taken
        // from a later line is not added again.
        if (version > installedVer && IndexOfText(choice.entries, entry) < 0)
            choice.entries.append(entry);
        if (version > choice.newVer)
            choice.newVer = version;
    }
    return choice;
}

QString SlashPath(const QString &name)
{
    QString path = name;
    return path.replace(u'\\', u'/');
}

bool IsSafeLocalName(const QString &name)
{
    const QString path = SlashPath(name);
    // Checked on the slash form, so a leading "\" counts as absolute just like "/".
    if (QDir::isAbsolutePath(path))
        return false;
    const QStringList parts = path.split(u'/');
    // "a\..\b" splits into "a", ".." and "b" and is refused, while "a..b" is one part and allowed.
    return !parts.contains(QStringLiteral(".."));
}
