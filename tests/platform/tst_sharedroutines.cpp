// The widget-free routines both programs share: amount-box cleaning, list look-up, file copy,
// and program and browser start. Linked without Qt Widgets, as the widget-free updater will be.
#include "FakeOs.h"
#include "platform/CopyFileTo.h"
#include "platform/FileError.h"
#include "platform/os/RunProgram.h"
#include "platform/text/CleanNumberText.h"
#include "platform/text/IndexOfText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSharedRoutines : public QObject {
    Q_OBJECT

private slots:
    void cleanNumberText_data();
    void cleanNumberText();
    void indexOfText_data();
    void indexOfText();
    void copyFileTo();
    void copyFileToRaises_data();
    void copyFileToRaises();
    void runProgramAndBrowserReachTheOs();
};

// Spaces are removed wherever they are; what is left as only a point, or a point and one 0,
// becomes "0.0", while ".00" and every other character pass through and an empty field stays
// empty, e.g. "1 234 .5 " gives "1234.5".
void TestSharedRoutines::cleanNumberText_data()
{
    QTest::addColumn<QString>("masked");
    QTest::addColumn<QString>("clean");
    QTest::newRow("leading spaces") << "  12.50" << "12.50";
    QTest::newRow("blank field") << "      .  " << "0.0";
    QTest::newRow("blank with a zero") << "      .0" << "0.0";
    QTest::newRow("point only") << "." << "0.0";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("inner spaces") << "1 234 .5 " << "1234.5";
    QTest::newRow("other characters stay") << " 12a.00" << "12a.00";
    QTest::newRow(".00 is kept for the caller") << "      .00" << ".00";
}

void TestSharedRoutines::cleanNumberText()
{
    QFETCH(QString, masked);
    QFETCH(QString, clean);
    QCOMPARE(CleanNumberText(masked), clean);
}

// Only a whole, case-sensitive match counts: "010" finds nothing though "0101" starts with it, and
// an empty list gives -1.
void TestSharedRoutines::indexOfText_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("index");
    const QStringList codes{"01", "0101", "02"};
    QTest::newRow("first") << codes << "01" << 0;
    QTest::newRow("longer code") << codes << "0101" << 1;
    QTest::newRow("prefix is no match") << codes << "010" << -1;
    QTest::newRow("absent") << codes << "03" << -1;
    QTest::newRow("case-sensitive") << QStringList{"ab", "AB"} << "AB" << 1;
    QTest::newRow("empty list") << QStringList{} << "01" << -1;
}

void TestSharedRoutines::indexOfText()
{
    QFETCH(QStringList, list);
    QFETCH(QString, text);
    QFETCH(int, index);
    QCOMPARE(IndexOfText(list, text), index);
}

void TestSharedRoutines::copyFileTo()
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("a.bin"));
    const QString target = dir.filePath(QStringLiteral("b.CBK"));
    // 300 KiB plus 17 bytes is not a whole number of KiB, and i * 31 makes each byte depend on its
    // position, so a copy that drops, pads or repeats any part differs from content.
    QByteArray content(300 * 1024 + 17, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 31);
    QFile f(source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(1024 * 1024, 'x')); // a longer file of the same name is replaced whole
    old.close();
    CopyFileTo(source, target);
    QFile copy(target);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    // Matching content proves that every byte arrived and that nothing of the 1 MiB file it
    // replaced is left past the end.
    QCOMPARE(copy.readAll(), content);
}

void TestSharedRoutines::copyFileToRaises_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    // Each row is one way the copy cannot happen, and each must throw FileError rather than return
    // quietly.
    QTest::newRow("missing source") << "missing.bin" << "out.bin";
    QTest::newRow("target folder missing") << "present.bin" << "no/such/folder/out.bin";
    QTest::newRow("target is a folder") << "present.bin" << "folder";
}

void TestSharedRoutines::copyFileToRaises()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QTemporaryDir dir;
    QFile present(dir.filePath(QStringLiteral("present.bin")));
    QVERIFY(present.open(QIODevice::WriteOnly));
    present.write("data");
    present.close();
    // The same setup for every row, so only the path pair differs: present.bin exists with data
    // and folder is a directory.
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    // Both names are resolved inside the temporary folder, so "missing.bin" and the
    // "no/such/folder" path cannot exist.
    QVERIFY_THROWS_EXCEPTION(FileError, CopyFileTo(dir.filePath(source), dir.filePath(target)));
}

void TestSharedRoutines::runProgramAndBrowserReachTheOs()
{
    // os stays alive across all four calls; what they asked of the system is read back from its
    // calls list, in call order.
    FakeOs os;
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("report.xlsx"));
    QFile f(document);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();

    RunProgram(dir.filePath(QStringLiteral("Upvane")));
    // The argument text is split at spaces except inside double quotes, which are removed: "-a
    // \"two words\"" gives "-a" and "two words".
    RunProgram(dir.filePath(QStringLiteral("tool")), QStringLiteral("-a \"two words\""));
    RunProgram(document);
    OpenInBrowser(QStringLiteral("/opt/app/help/help.htm"));

    // Four calls and four records: no call made more than one request and none was dropped.
    QCOMPARE(os.calls.size(), 4);
    QCOMPARE(os.calls.at(0).what, QStringLiteral("startProgram"));
    QCOMPARE(os.calls.at(0).target, dir.filePath(QStringLiteral("Upvane")));
    QVERIFY(os.calls.at(0).arguments.isEmpty());
    QCOMPARE(os.calls.at(1).arguments, QStringList({"-a", "two words"}));
    QCOMPARE(os.calls.at(2).what, QStringLiteral("openDocument")); // a document opens with its program
    QCOMPARE(os.calls.at(2).target, document);
    QCOMPARE(os.calls.at(3).what, QStringLiteral("openInBrowser"));
    QCOMPARE(os.calls.at(3).target, QStringLiteral("/opt/app/help/help.htm"));
}

// The test runs under a QCoreApplication, with no widget application object at all.
QTEST_GUILESS_MAIN(TestSharedRoutines)
#include "tst_sharedroutines.moc"
