// The update catalogue: how a line is taken apart, which entries a run chooses and in which
// order, which local names are refused, and how package text files are decoded into lines;
// and what the sample package brings.

#include "DbFixture.h"

#include "platform/text/Gbk.h"
#include "updater/PackageText.h"
#include "updater/ScriptRunner.h"
#include "updater/UpdateCatalogue.h"

#include <QtTest>

namespace {

// The indexes of the expense table with their columns, by name: "ixA(Col1,Col2) ixB(Col3)".
QString expenseIndexes(db::Connection *connection)
{
    return FirstValue(connection,
                      QStringLiteral("SELECT group_concat(name || '(' || columns || ')', ' ') FROM ("
                                     "SELECT list.name AS name, (SELECT group_concat(info.name, ',') FROM "
                                     "pragma_index_info(list.name) info) AS columns "
                                     "FROM pragma_index_list('TBillDetail') list ORDER BY list.name)"));
}

} // namespace

// Table-driven tests of the catalogue functions, followed by two tests that read the sample
// package from the source tree.
class TestCatalogue : public QObject {
    Q_OBJECT

private slots:
    void splitsAnEntry_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("remote");

        // The kind is kept as written between the brackets, the first tab ends the local name, and
        // everything after that tab, further tabs included, is the remote name; with no tab, the
        // local name is empty.
        QTest::newRow("script") << "[SQL]AddIndex.sql\tAddIndex_v2.sql" << "SQL" << "AddIndex.sql" << "AddIndex_v2.sql";
        QTest::newRow("client file in a folder") << "[CLIENT]help/help.htm\thelp.htm" << "CLIENT" << "help/help.htm" << "help.htm";
        QTest::newRow("kind as written") << "[sql]a.sql\tb.sql" << "sql" << "a.sql" << "b.sql";
        QTest::newRow("remote name keeps a second tab") << "[SQL]a.sql\tb\tc.sql" << "SQL" << "a.sql" << "b\tc.sql";
        QTest::newRow("no tab: no local name, the rest is remote") << "[SQL]only.sql" << "SQL" << "" << "only.sql";
        // Only the first ']' closes the kind, so a later one stays part of the local name.
        QTest::newRow("bracket inside the local name") << "[CLIENT]a]b.txt\tr.txt" << "CLIENT" << "a]b.txt" << "r.txt";
        QTest::newRow("Chinese names") << "[CLIENT]说明.htm\t说明.htm" << "CLIENT" << "说明.htm" << "说明.htm";
    }
    void splitsAnEntry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, local);
        QFETCH(QString, remote);
        QFETCH(QString, entry);
        const EntryParts parts = SplitEntry(entry);
        QCOMPARE(parts.kind, kind);
        QCOMPARE(parts.localName, local);
        QCOMPARE(parts.remoteName, remote);
    }

    void applyStepsCompareTheBracketExactly_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("local");

        // Unlike SplitEntry, LocalNameAfter compares the whole bracketed prefix exactly, so
        // "[sql]" and "[SQLX]" do not match "[SQL]" and give an empty name.
        QTest::newRow("script") << "[SQL]a.sql\tr.sql" << "[SQL]" << true << "a.sql";
        QTest::newRow("lower-case kind is not a script") << "[sql]a.sql\tr.sql" << "[SQL]" << false << "";
        QTest::newRow("client") << "[CLIENT]bin/x\tx" << "[CLIENT]" << true << "bin/x";
        QTest::newRow("server is not a client") << "[SERVER]x\tx" << "[CLIENT]" << false << "";
        QTest::newRow("no tab: empty local name") << "[SQL]a.sql" << "[SQL]" << true << "";
        QTest::newRow("a longer kind") << "[SQLX]a\tb" << "[SQL]" << false << "";
    }
    void applyStepsCompareTheBracketExactly()
    {
        QFETCH(bool, matches);
        QFETCH(QString, local);
        QFETCH(QString, entry);
        QFETCH(QString, prefix);
        // found starts out as the opposite of the expected value, so the check fails unless
        // LocalNameAfter writes it in every case, a miss included.
        bool found = !matches;
        QCOMPARE(LocalNameAfter(entry, prefix, &found), local);
        QCOMPARE(found, matches);
    }

    void choosesTheNewerEntries_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("newVer");

        const QString a = QStringLiteral("2026120100"), b = QStringLiteral("2026120200"), c = QStringLiteral("2026120300");
        // Installed A with lines A, B, B, C: the A line is dropped, and the rest are listed from
        // the last line back, giving C's entry, then B's CLIENT entry, then B's SQL entry; newVer
        // is C.
        QTest::newRow("A < B < C, installed A: B and C, last line first")
            << QStringList{a + "[SQL]a.sql\ta.sql", b + "[SQL]b.sql\tb.sql", b + "[CLIENT]p\tp", c + "[SQL]c.sql\tc.sql"}
            << a << QStringList{"[SQL]c.sql\tc.sql", "[CLIENT]p\tp", "[SQL]b.sql\tb.sql"} << c;
        // x.sql appears under B and under C but is listed once, at the place of its C line, which
        // is ahead of y.sql.
        QTest::newRow("an entry under two new versions is chosen once, at its last line")
            << QStringList{b + "[SQL]x.sql\tx.sql", b + "[SQL]y.sql\ty.sql", c + "[SQL]x.sql\tx.sql"}
            << a << QStringList{"[SQL]x.sql\tx.sql", "[SQL]y.sql\ty.sql"} << c;
        // The two entries differ only in letter case, so both are kept.
        QTest::newRow("entries are compared exactly")
            << QStringList{b + "[SQL]x.sql\tx.sql", c + "[SQL]X.sql\tX.sql"}
            << a << QStringList{"[SQL]X.sql\tX.sql", "[SQL]x.sql\tx.sql"} << c;
        // When nothing is newer, no entries are chosen and newVer stays the installed version.
        QTest::newRow("nothing newer, although files are listed")
            << QStringList{a + "[SQL]a.sql\ta.sql", "2026110100[CLIENT]p\tp"} << a << QStringList{} << a;
        QTest::newRow("an empty line is ignored") << QStringList{"", b + "[SQL]b.sql\tb.sql", ""} << a
                                                  << QStringList{"[SQL]b.sql\tb.sql"} << b;
        // An empty installed version makes every line newer.
        QTest::newRow("no installed version: every entry is newer")
            << QStringList{a + "[SQL]a.sql\ta.sql", b + "[SQL]b.sql\tb.sql"} << ""
            << QStringList{"[SQL]b.sql\tb.sql", "[SQL]a.sql\ta.sql"} << b;
        // The order of entries follows the lines, not the versions: C comes first in the file, so
        // its entry is listed last, yet newVer is still C.
        QTest::newRow("the highest version wins wherever it stands")
            << QStringList{c + "[SQL]c.sql\tc.sql", b + "[SQL]b.sql\tb.sql"} << a
            << QStringList{"[SQL]b.sql\tb.sql", "[SQL]c.sql\tc.sql"} << c;
        // "20261201" is a prefix of the installed "2026120100" and counts as older, so it yields
        // no entry.
        QTest::newRow("a line shorter than a version, beginning the installed one, is older")
            << QStringList{"20261201"} << a << QStringList{} << a;
    }
    void choosesTheNewerEntries()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, newVer);
        QFETCH(QStringList, lines);
        QFETCH(QString, installed);
        const EntryChoice choice = ChooseEntries(lines, installed);
        QCOMPARE(choice.entries, entries);
        QCOMPARE(choice.newVer, newVer);
    }

    void refusesNamesThatLeaveTheirFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");

        // A backslash counts as a folder separator too, so both spellings of an absolute path or
        // of a ".." part are refused; dots inside a name such as a..b.txt are allowed, and an
        // empty name passes.
        QTest::newRow("plain") << "pQuoravel" << true;
        QTest::newRow("in a folder") << "help/help.htm" << true;
        QTest::newRow("Windows folder spelling") << "help\\help.htm" << true;
        QTest::newRow("dots inside a name") << "a..b.txt" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("absolute, Windows spelling") << "\\etc\\passwd" << false;
        QTest::newRow("climbs out") << "../outside.txt" << false;
        QTest::newRow("climbs out half-way") << "help/../../outside.txt" << false;
        QTest::newRow("climbs out, Windows spelling") << "..\\outside.txt" << false;
        QTest::newRow("ends with ..") << "help/.." << false;
    }
    void refusesNamesThatLeaveTheirFolder()
    {
        QFETCH(bool, safe);
        QFETCH(QString, name);
        QCOMPARE(IsSafeLocalName(name), safe);
    }

    void decodesPackageText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        const QString chinese = QStringLiteral("更新脚本：增加索引");
        QTest::newRow("UTF-8") << chinese.toUtf8() << chinese;
        // The byte order mark must not appear in the decoded text.
        QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + chinese.toUtf8() << chinese;
        // The GBK bytes of the same Chinese text must decode to the same string as the UTF-8
        // bytes.
        QTest::newRow("GBK") << ToGbk(chinese) << chinese;
        QTest::newRow("ASCII") << QByteArray("2026120200[SQL]a.sql\ta.sql") << QStringLiteral("2026120200[SQL]a.sql\ta.sql");
    }
    void decodesPackageText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(DecodePackageText(bytes), text);
    }

    void splitsLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");

        // A CR LF pair is one break, and a lone CR or LF is one break each; a break at the very
        // end starts no further line, so "a\n\n" gives "a" and one empty line.
        QTest::newRow("CR LF") << "a\r\nb\r\n" << QStringList{"a", "b"};
        QTest::newRow("LF") << "a\nb" << QStringList{"a", "b"};
        QTest::newRow("CR") << "a\rb\r" << QStringList{"a", "b"};
        QTest::newRow("mixed, with empty lines") << "a\r\n\nb\r\rc" << QStringList{"a", "", "b", "", "c"};
        QTest::newRow("a last break starts no line") << "a\n\n" << QStringList{"a", ""};
        QTest::newRow("empty") << "" << QStringList{};
        // Blanks and tabs are not trimmed.
        QTest::newRow("tabs and blanks stay") << " a\tb \n" << QStringList{" a\tb "};
    }
    void splitsLines()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, text);
        QCOMPARE(SplitPackageLines(text), lines);
    }

    void readsAFileOrSaysItCannot()
    {
        QTemporaryDir dir;
        QStringList lines{QStringLiteral("kept")};
        // A failed read, whether of a missing file or of a folder, must leave the list untouched,
        // which the "kept" line shows afterwards.
        QVERIFY(!ReadPackageLines(dir.filePath(QStringLiteral("missing.txt")), lines));
        QVERIFY(!ReadPackageLines(dir.path(), lines)); // a folder
        QCOMPARE(lines, QStringList{QStringLiteral("kept")});

        QFile file(dir.filePath(QStringLiteral("UpdateCnt.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ToGbk(QStringLiteral("2026120200[CLIENT]说明.htm\t说明.htm\r\n")));
        file.close();
        // A successful read replaces the list rather than appending to it, and the final CR LF
        // adds no empty line.
        QVERIFY(ReadPackageLines(file.fileName(), lines));
        QCOMPARE(lines, QStringList{QStringLiteral("2026120200[CLIENT]说明.htm\t说明.htm")});
    }

    // The sample package hands out the project's own help page: publishing it must never put an
    // older page in place of the one the program came with.
    void theSamplePackageCarriesTheCurrentHelpPage()
    {
        // The source tree root comes from the QUORAVEL_SOURCE_DIR macro, which must be a string
        // literal because QStringLiteral takes it.
        const QString root = QStringLiteral(QUORAVEL_SOURCE_DIR);
        QFile project(root + QStringLiteral("/help/help.htm"));
        QFile sample(root + QStringLiteral("/tools/update-sample/QuoravelUpdate/CLIENT/help.htm"));
        QVERIFY(project.open(QIODevice::ReadOnly) && sample.open(QIODevice::ReadOnly));
        // The bytes are compared, so line endings and encoding must match as well; the message
        // says what to copy.
        QVERIFY2(project.readAll() == sample.readAll(),
                 "copy help/help.htm to tools/update-sample/QuoravelUpdate/CLIENT/help.htm");
    }

    // A database made before the period index (the date index in its place) ends with the
    // indexes of a new one once the sample package's scripts have run, in the order a run
    // takes them; running them again changes nothing.
    void theSamplePackageBringsAnOlderDatabaseToTheSchema()
    {
        const QString package = QStringLiteral(QUORAVEL_SOURCE_DIR) + QStringLiteral("/tools/update-sample/QuoravelUpdate/");
        QStringList catalogue;
        QVERIFY(ReadPackageLines(package + QStringLiteral("UpdateCnt.txt"), catalogue));
        // Chooses the entries a run would choose with version A installed.
        const EntryChoice choice = ChooseEntries(catalogue, QStringLiteral("2026120100"));
        const auto runScripts = [&](db::Connection *connection) {
            // ChooseEntries lists the last chosen line first, so walking the list backwards runs
            // the scripts in catalogue order.
            for (qsizetype i = choice.entries.size() - 1; i >= 0; --i) {
                bool isScript = false;
                // Only [SQL] entries run, each from the package's SQL folder under its local name.
                const QString local = LocalNameAfter(choice.entries.at(i), QStringLiteral("[SQL]"), &isScript);
                if (isScript)
                    ExeASQLFile(*connection, package + QStringLiteral("SQL/") + SlashPath(local));
            }
        };
        DbFixture fresh;
        DbFixture older;
        // Turns the fresh schema into an older one: the period index is dropped and a date index
        // takes its place.
        QVERIFY(older.exec(QStringLiteral("DROP INDEX ixBillPeriod")));
        QVERIFY(older.exec(QStringLiteral("CREATE INDEX ixBillDate ON TBillDetail (OcrDate)")));

        // The fresh database also takes the scripts, and its indexes afterwards are the reference
        // for the older one.
        runScripts(fresh.connection());
        runScripts(older.connection());
        const QString indexes = expenseIndexes(fresh.connection());
        QVERIFY2(indexes.contains(QLatin1String("ixBillPeriod(OcrDate,CustCode,DepartCode,EmpID,Total)")), qPrintable(indexes));
        QCOMPARE(expenseIndexes(older.connection()), indexes);
        // A second run on the same database must leave the indexes as they are.
        runScripts(older.connection());
        QCOMPARE(expenseIndexes(older.connection()), indexes);
    }
};

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
