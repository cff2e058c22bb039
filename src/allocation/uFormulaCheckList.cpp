/*
 * Shows the result of CheckAllFormulas in a modal read-only table, one row per pair of a position
 * and an expense category together with its kind of problem, and a summary line with counts by
 * kind above it. ReadyData runs the check and rebuilds the whole table. It must run before exec,
 * and it runs again after each double-click because the caller's callback may have changed a
 * formula. Issues holds the same rows in the same order as the table, and that is how a clicked
 * row index is mapped back to its pair.
 */
#include "allocation/uFormulaCheckList.h"

#include "masterdata/Buttons.h"
#include "platform/Prompts.h"
#include "platform/db/DbError.h"
#include "shell/ShellMessages.h"
#include "shell/uDM.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Maps each kind to its column text; a value outside the four listed cases gives an empty cell.
QString kindText(FormulaPairIssue::Kind kind)
{
    switch (kind) {
    case FormulaPairIssue::Kind::NoFormula:
        return QStringLiteral("没有公式");
    case FormulaPairIssue::Kind::EmptyFormula:
        return QStringLiteral("公式为空");
    case FormulaPairIssue::Kind::Faulty:
        return QStringLiteral("公式有误");
    case FormulaPairIssue::Kind::StaleLabels:
        return QStringLiteral("标签过时");
    }
    return QString();
}

} // namespace

TfrmFormulaCheckList::TfrmFormulaCheckList(QWidget *parent, OpenPair openPair)
    : QDialog(parent), m_openPair(std::move(openPair))
{
    setObjectName(QStringLiteral("frmFormulaCheckList"));
    setWindowTitle(QStringLiteral("公式检查"));
    LabelSummary = new QLabel(this);
    LabelSummary->setObjectName(QStringLiteral("LabelSummary"));
    LabelSummary->setWordWrap(true);
    GridIssues = new QTableWidget(0, 6, this);
    GridIssues->setObjectName(QStringLiteral("GridIssues"));
    GridIssues->setHorizontalHeaderLabels({QStringLiteral("职位编码"), QStringLiteral("职位名称"),
                                           QStringLiteral("费用类别编码"), QStringLiteral("费用类别"),
                                           QStringLiteral("类型"), QStringLiteral("问题")});
    GridIssues->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridIssues->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridIssues->setSelectionMode(QAbstractItemView::SingleSelection);
    GridIssues->verticalHeader()->setVisible(false);
    GridIssues->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridIssues->horizontalHeader()->setStretchLastSection(true);
    GridIssues->setWordWrap(false);
    cmdClose = MakeButton(this, "cmdClose", kCloseCaption);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("双击一行修改该职位与费用类别的公式。"), this));
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelSummary);
    layout->addWidget(GridIssues, 1);
    layout->addLayout(buttons);
    resize(860, 460);

    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    // The column is ignored, because any cell of a row stands for the whole pair.
    connect(GridIssues, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { GridIssuesDblClick(row); });
}

bool TfrmFormulaCheckList::ReadyData()
{
    try {
        // When the check throws, Issues and the table keep their previous contents.
        Issues = CheckAllFormulas(*DM->ADOConnection1);
    } catch (const db::DbError &) {
        Prompts::instance().message(QStringLiteral("读取数据出现错误。"));
        return false;
    }
    int faulty = 0;
    int missing = 0;
    int stale = 0;
    // Setting the row count to the new size drops surplus rows, and setItem below replaces the
    // items of the rows that remain, so a rerun leaves no stale cells.
    GridIssues->setRowCount(int(Issues.size()));
    for (int row = 0; row < Issues.size(); ++row) {
        const FormulaPairIssue &issue = Issues[row];
        switch (issue.kind) {
        case FormulaPairIssue::Kind::Faulty:
            ++faulty;
            break;
        case FormulaPairIssue::Kind::StaleLabels:
            ++stale;
            break;
        // NoFormula and EmptyFormula share the missing count, matching the summary text; for
        // example, issues of kinds Faulty, NoFormula, EmptyFormula and StaleLabels give the counts
        // 1, 2 and 1.
        default:
            ++missing;
            break;
        }
        const QStringList cells = {issue.funcCode, issue.funcName, issue.custCode, issue.custName,
                                   kindText(issue.kind), issue.problem};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Word wrap is off and only the last column stretches, so a long problem text can be
            // cut off; the tooltip shows it in full.
            if (column == 5)
                item->setToolTip(issue.problem);
            if (issue.kind == FormulaPairIssue::Kind::Faulty)
                item->setForeground(QColor(0xB0, 0x00, 0x00));
            GridIssues->setItem(row, column, item);
        }
    }
    // An empty Issues list is the only case reported as all checks passed.
    LabelSummary->setText(Issues.isEmpty()
                              ? QStringLiteral("所有公式检查通过，每个有在职职员的职位都有公式。")
                              : QStringLiteral("公式有误 %1 个，没有公式或公式为空 %2 个，标签过时 %3 个。")
                                    .arg(faulty)
                                    .arg(missing)
                                    .arg(stale));
    return true;
}

void TfrmFormulaCheckList::GridIssuesDblClick(int row)
{
    // Guards against a row outside the list and against a missing callback.
    if (row < 0 || row >= Issues.size() || !m_openPair)
        return;
    // Copied, not referenced, because ReadyData below replaces Issues and a reference would then
    // point into the old vector.
    const FormulaPairIssue issue = Issues[row];
    m_openPair(issue.funcCode, issue.custCode);
    // The return value is ignored; on a read error the message is shown and the old rows stay.
    ReadyData();
    // Stay on the pair when it is still listed.
    for (int r = 0; r < Issues.size(); ++r)
        if (Issues[r].funcCode == issue.funcCode && Issues[r].custCode == issue.custCode)
            GridIssues->selectRow(r);
}
