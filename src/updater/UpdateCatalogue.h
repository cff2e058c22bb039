#pragma once

#include <QString>
#include <QStringList>

// One line of the update catalogue: ten characters of version, then the entry
// "[KIND]local name<TAB>remote name".
constexpr int kVersionWidth = 10;

QString CatalogueVersion(const QString &line); // the first ten characters
QString CatalogueEntry(const QString &line);   // everything after them

// An entry taken apart: the kind as written between the brackets, the name in the package
// folder (and below the program folder), the name on the server. Without a tab the local name
// is empty and everything after the bracket is the remote name.
struct EntryParts {
    QString kind;
    QString localName;
    QString remoteName;
};
EntryParts SplitEntry(const QString &entry);

// The local name of an entry whose apply step starts with `prefix` ("[SQL]", "[SERVER]",
// "[CLIENT]", compared exactly); `matches` tells whether it does.
QString LocalNameAfter(const QString &entry, const QString &prefix, bool *matches);

// The entries newer than `installedVer`, each once, from the last catalogue line to the first
// (an entry listed under several versions stands at the place of its last line), and the
// highest version of the catalogue, never lower than `installedVer`. Versions compare as text.
struct EntryChoice {
    QStringList entries;
    QString newVer;
};
EntryChoice ChooseEntries(const QStringList &lines, const QString &installedVer);

// A local or remote name with "\" written as "/", as packages made on Windows spell folders.
QString SlashPath(const QString &name);

// Whether a local name stays inside the folder it is put below: not absolute and no ".."
// part. Any other name is refused, so nothing is written outside the package and program folders.
bool IsSafeLocalName(const QString &name);
