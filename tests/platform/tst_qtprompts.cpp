// The Qt dialogs behind Prompts: what a user sees of them must fit, and a question that deletes
// data must not be answered Yes by a stray Enter.
#include "ModalDriver.h"

#include "platform/QtPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

// Each test hands ModalDriver::whenOpens a callback for one dialog type, then calls a QtPrompts
// method that blocks on that modal dialog; the callback reads, sets or answers the dialog, and the
// checks use what it stored once the prompt call has returned.
class TestQtPrompts : public QObject {
    Q_OBJECT

private slots:
    // Set once before the first test, so every dialog below is created under the same application
    // display name, whose length the title-width checks depend on.
    void initTestCase() { QApplication::setApplicationDisplayName(QStringLiteral("Quoravel")); }

    // Enter gives Yes for confirm but No for confirmDelete, so Yes must not be the default button
    // of a delete question; Escape gives No for both, and the last row shows a delete question
    // still answers true when Yes is clicked.
    void questionsAndTheirDefaultButton_data()
    {
        QTest::addColumn<bool>("deletes");
        QTest::addColumn<int>("key"); // 0: the Yes button is clicked
        QTest::addColumn<bool>("answer");
        QTest::newRow("plain question, Enter") << false << int(Qt::Key_Return) << true;
        QTest::newRow("plain question, Esc") << false << int(Qt::Key_Escape) << false;
        QTest::newRow("delete question, Enter") << true << int(Qt::Key_Return) << false;
        QTest::newRow("delete question, Esc") << true << int(Qt::Key_Escape) << false;
        QTest::newRow("delete question, Yes clicked") << true << 0 << true;
    }
    void questionsAndTheirDefaultButton()
    {
        QFETCH(bool, deletes);
        QFETCH(int, key);
        QFETCH(bool, answer);
        QtPrompts prompts;
        ModalDriver driver;
        driver.whenOpens<QMessageBox>([&](QMessageBox *box) {
            // Key 0 takes the click branch; any other row sends its key to the box, where Enter
            // goes to the default button and Escape to the escape button.
            if (key == 0)
                box->button(QMessageBox::Yes)->click();
            else
                QTest::keyClick(box, Qt::Key(key));
        });
        const QString text = QStringLiteral("您确认删除吗？");
        const bool result = deletes ? prompts.confirmDelete(text) : prompts.confirm(text);
        QVERIFY(driver.seen());
        QCOMPARE(result, answer);
    }

    // A short message in a box that would cut its own title ("Qu… vel").
    void messageBoxShowsItsWholeTitle()
    {
        QtPrompts prompts;
        // Both widths stay 0 unless the callback runs, which is why driver.seen() is checked
        // before they are compared; the box is measured inside the callback because it exists only
        // while message() blocks, and accept() lets message() return.
        int boxWidth = 0, titleWidth = 0;
        ModalDriver driver;
        driver.whenOpens<QMessageBox>([&](QMessageBox *box) {
            boxWidth = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(box->windowTitle());
            box->accept();
        });
        // A two-character message leaves the box at its narrowest, the case in which the title
        // would not fit.
        prompts.message(QStringLiteral("完成"));
        QVERIFY(driver.seen());
        // The title bar also holds the window's icon and its buttons.
        QVERIFY2(boxWidth >= titleWidth + 100, qPrintable(QStringLiteral("%1 < %2 + 100").arg(boxWidth).arg(titleWidth)));
    }

    void inputBoxFitsItsPromptAndAFifteenCharacterName()
    {
        // The callback both measures and answers: it types the name into the edit, reads the
        // widths and accepts, so input() must return that same name.
        QtPrompts prompts;
        const QString title = QStringLiteral("输入部门/雇员类名称");
        const QString prompt = QStringLiteral("请输入新的部门/雇员类别名称：");
        const QString name = QStringLiteral("华东区域销售与市场推广管理中心"); // 15 characters
        // Holds the row to its premise: if the literal changes length, the width check stops
        // testing fifteen characters.
        QCOMPARE(name.size(), 15);
        int editRoom = 0, nameWidth = 0, labelRoom = 0, promptWidth = 0, dialogWidth = 0, titleWidth = 0;
        ModalDriver driver;
        driver.whenOpens<QInputDialog>([&](QInputDialog *dialog) {
            // findChild returns the first matching child; a failed QVERIFY here returns from the
            // lambda only, leaving the widths at 0 and the test already marked failed.
            auto *edit = dialog->findChild<QLineEdit *>();
            auto *label = dialog->findChild<QLabel *>();
            QVERIFY(edit && label);
            edit->setText(name);
            editRoom = edit->contentsRect().width() - 8; // the frame's inner margins
            nameWidth = edit->fontMetrics().horizontalAdvance(name);
            labelRoom = label->width();
            promptWidth = label->fontMetrics().horizontalAdvance(prompt);
            dialogWidth = dialog->width();
            titleWidth = dialog->fontMetrics().horizontalAdvance(title);
            dialog->accept();
        });
        // The default text passed in is empty, so the name that comes back can only be what the
        // callback typed.
        QCOMPARE(prompts.input(title, prompt, QString()), name);
        QVERIFY2(editRoom >= nameWidth, qPrintable(QStringLiteral("%1 < %2").arg(editRoom).arg(nameWidth)));
        QVERIFY2(labelRoom >= promptWidth, qPrintable(QStringLiteral("%1 < %2").arg(labelRoom).arg(promptWidth)));
        QVERIFY2(dialogWidth >= titleWidth + 100, qPrintable(QStringLiteral("%1 < %2").arg(dialogWidth).arg(titleWidth)));
    }

    // Dates as the program writes them, not in the machine's (often English) locale, and columns
    // wide enough for a long backup name and a date.
    void fileDialogShowsDatesAndNamesWhole()
    {
        // The temporary folder holds only this one backup file, so the first row under the view's
        // root is that file.
        QTemporaryDir folder;
        const QString name = QStringLiteral("费用分解资料备份二零二六年十二月十二日.CBK");
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QtPrompts prompts;
        QString dateText;
        int nameRoom = 0, nameWidth = 0, dateRoom = 0, dateWidth = 0;
        ModalDriver driver;
        driver.whenOpens<QFileDialog>([&](QFileDialog *dialog) {
            // The dialog must be Qt's own widget dialog: one without a tree view named "treeView"
            // fails here before anything is measured.
            auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
            QVERIFY(view);
            QAbstractItemModel *model = view->model();
            QModelIndex row;
            // The file system model fills its rows after the dialog opens, so QTRY_VERIFY polls
            // until the root index is set and has a row, storing the first row's index in row as
            // it goes.
            QTRY_VERIFY((row = view->rootIndex().isValid() && model->rowCount(view->rootIndex()) > 0
                                   ? model->index(0, 0, view->rootIndex())
                                   : QModelIndex())
                            .isValid());
            // Column 3 of a file system model is the modification date; its display text is what
            // the pattern below must match.
            dateText = row.siblingAtColumn(3).data().toString();
            nameRoom = view->header()->sectionSize(0);
            nameWidth = view->fontMetrics().horizontalAdvance(name) + 24; // with its icon
            dateRoom = view->header()->sectionSize(3);
            dateWidth = view->fontMetrics().horizontalAdvance(dateText);
            // Rejecting closes the dialog without a choice, so openFile must return an empty
            // string.
            dialog->reject();
        });
        FileDialogRequest request;
        request.title = QStringLiteral("选择文件还原数据库");
        request.folder = folder.path();
        request.filter = QStringLiteral("费用分解资料备份文件(*.CBK)");
        QCOMPARE(prompts.openFile(request), QString());
        QVERIFY(driver.seen());
        // Four-digit year, month and day joined by hyphens, a space, then hours and minutes and
        // nothing else; month names or seconds would fail.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}$")).match(dateText).hasMatch(),
                 qPrintable(dateText));
        QVERIFY2(nameRoom >= nameWidth, qPrintable(QStringLiteral("%1 < %2").arg(nameRoom).arg(nameWidth)));
        QVERIFY2(dateRoom >= dateWidth, qPrintable(QStringLiteral("%1 < %2").arg(dateRoom).arg(dateWidth)));
    }
};

QTEST_MAIN(TestQtPrompts)
#include "tst_qtprompts.moc"
