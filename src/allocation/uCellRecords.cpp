/*
 * Lists the TBillDetail rows that match an SQL condition and lets the user edit, delete, export
 * and print them. ReadyData stores the condition and reopens dsQuery on the shared connection.
 * Editing goes through the bill editor and then rereads the list with the stored condition, while
 * deleting removes the current row from the data set. Both emit recordsChanged so that the owner
 * can mark figures built from these records as out of date. OpenExpenseDetailWindow creates a
 * window, widens it to fit the grid and shows it as an MDI child, or deletes it when the query
 * fails.
 */
#include "allocation/uCellRecords.h"

#include "masterdata/Buttons.h"
#include "platform/Prompts.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/grid/DBGridEh.h"
#include "records/BillColumns.h"
#include "records/uBillInput.h"
#include "reports/Preview.h"
#include "shell/MdiHost.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"
#include "shell/uPub.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TfrmCellRecords::TfrmCellRecords(QWidget *parent)
    : QWidget(parent), dsQuery(new db::DataSet(DM->ADOConnection1, this))
{
    setObjectName(QStringLiteral("frmCellRecords"));
    resize(915, 420);

    DBGridEh1 = MakeBillGrid(this, dsQuery);

    Button3 = MakeButton(this, "Button3", QStringLiteral("发送到Excel"));
    Button4 = MakeButton(this, "Button4", QStringLiteral("打印"));
    cmdReg = MakeButton(this, "cmdReg", QStringLiteral("修改(&L)"));
    Button2 = MakeButton(this, "Button2", QStringLiteral("删除(&D)"));
    cmdClose = MakeButton(this, "cmdClose", QStringLiteral("退出(&X)"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {Button3, Button4, cmdReg, Button2, cmdClose})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    connect(DBGridEh1, &DBGridEh::dblClick, this, &TfrmCellRecords::cmdRegClick);
    connect(cmdReg, &QPushButton::clicked, this, &TfrmCellRecords::cmdRegClick);
    connect(Button2, &QPushButton::clicked, this, &TfrmCellRecords::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmCellRecords::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TfrmCellRecords::Button4Click);
    connect(cmdClose, &QPushButton::clicked, this, &TfrmCellRecords::cmdCloseClick);
}

bool TfrmCellRecords::ReadyData(const QString &condition)
{
    // The condition is stored before the query, so a later edit rereads with the same condition
    // even when this read failed.
    m_condition = condition;
    try {
        dsQuery->close();
        // The condition is pasted into the statement as it stands, so it must already be a
        // complete predicate. Rows come newest ID first.
        dsQuery->setCommandText(QStringLiteral("Select * from TBillDetail where ") + condition
                                + QStringLiteral(" Order by ID Desc"));
        dsQuery->open();
    } catch (const db::DbError &) {
        Prompts::instance().message(kReadLocalDataError);
        return false;
    }
    return true;
}

void TfrmCellRecords::cmdRegClick()
{
    // There is nothing to act on without an open, non-empty data set and a current row.
    if (!dsQuery->active() || dsQuery->isEmpty() || dsQuery->recNo() < 0)
        return;
    // When OpenBillEditor returns false, nothing is reread or announced.
    if (!OpenBillEditor(dsQuery->fieldByName(QStringLiteral("ID")).asInteger()))
        return;
    // A changed record may no longer belong here: the list is read again.
    ReadyData(m_condition);
    emit recordsChanged();
}

void TfrmCellRecords::Button2Click()
{
    if (!dsQuery->active() || dsQuery->isEmpty() || dsQuery->recNo() < 0)
        return;
    // Deletion asks for confirmation first; declining leaves both the list and the statistics
    // untouched.
    if (!Prompts::instance().confirmDelete(QStringLiteral("您确认删除选定的费用记录吗？")))
        return;
    try {
        // Deletes the current row through the data set. After a database error a message is shown
        // and no change is announced.
        dsQuery->deleteRecord();
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("删除数据发生错误！"));
        return;
    }
    emit recordsChanged();
}

void TfrmCellRecords::Button3Click()
{
    GridToExcel(windowTitle(), DBGridEh1);
}

void TfrmCellRecords::Button4Click()
{
    PreviewDBGrid(windowTitle(), DBGridEh1, dsQuery);
}

void TfrmCellRecords::cmdCloseClick()
{
    close();
}

void TfrmCellRecords::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        cmdCloseClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

QWidget *OpenExpenseDetailWindow(const QString &caption, const QString &condition)
{
    auto *window = new TfrmCellRecords;
    window->setWindowTitle(caption);
    if (!window->ReadyData(condition)) {
        delete window;
        return nullptr;
    }
    // Wide enough for every column, the amount at the right end included, as far as it is sensible.
    QTableView *grid = window->DBGridEh1;
    // Computes the width the grid needs: the header length, plus the row header, both frame edges,
    // room for a vertical scroll bar and 12 pixels of slack.
    const int columns = grid->horizontalHeader()->length() + grid->verticalHeader()->width() + 2 * grid->frameWidth()
                        + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 12;
    // Keeps the window no narrower than it already is (915 from the constructor) and no wider than
    // 1400. A need of 1100 gives 1100, 700 leaves 915, and 1600 gives 1400.
    window->resize(std::clamp(columns, window->width(), 1400), window->height());
    ShowMdiChild(window);
    return window;
}
