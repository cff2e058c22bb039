/*
 * Explains one allocation cell in a modal dialog. ShowAllocationCellExplanation asks
 * ExplainAllocationCell for the explanation of an employee and a category over a period, and
 * TfrmCellExplain then shows it twice: as an HTML table in a selectable, read-only text box, and
 * as a grid with one row per formula token. A money token that carries a record condition gets a
 * button, which hands a caption and that condition to the caller's openRecords callback. The
 * dialog is built on the stack and destroyed once exec returns.
 */
#include "allocation/uCellExplain.h"

#include "allocation/CellExplanation.h"
#include "masterdata/Buttons.h"
#include "shell/ShellMessages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString kindText(FormulaToken kind)
{
    // Gives the caption shown for each token kind; a value outside these four cases falls through
    // to an empty string.
    switch (kind) {
    case FormulaToken::Count:
        return QStringLiteral("部门金额");
    case FormulaToken::CountEmp:
        return QStringLiteral("职员金额");
    case FormulaToken::SumD:
        return QStringLiteral("部门人数");
    case FormulaToken::SumF:
        return QStringLiteral("职位人数");
    }
    return QString();
}

QString nameAndCode(const QString &name, const QString &code)
{
    // An empty code gives "（无）" whatever the name is. A code without a name gives "（不存在）（E07）" for
    // code E07.
    if (code.isEmpty())
        return QStringLiteral("（无）");
    return (name.isEmpty() ? QStringLiteral("（不存在）") : name) + QStringLiteral("（") + code + QStringLiteral("）");
}

QString partsText(const ExplainedToken &t, const QStringList &values)
{
    // Takes one entry of `values` for each code of the token. A shorter list is padded with empty
    // strings, because QStringList::value returns an empty string past the end, and a longer list
    // is cut off.
    QStringList parts;
    for (int i = 0; i < t.token.codes.size(); ++i)
        parts << values.value(i);
    return parts.join(QStringLiteral(" / "));
}

QString currentNames(const ExplainedToken &t)
{
    QStringList parts;
    for (int i = 0; i < t.token.codes.size(); ++i) {
        // Uses the name looked up now when known(i) holds and "（不存在）" otherwise, then appends the
        // stale mark when stale(i) holds.
        QString text = t.token.known(i) ? t.token.names[i] : QStringLiteral("（不存在）");
        if (t.token.stale(i))
            text += QStringLiteral("（标签已过时）");
        parts << text;
    }
    return parts.join(QStringLiteral(" / "));
}

QString html(const QString &text)
{
    return text.toHtmlEscaped();
}

QString line(const QString &caption, const QString &value)
{
    // The caption and value go into the markup unescaped, so callers escape any value that could
    // hold markup; each caption passed in this file is a plain literal.
    return QStringLiteral("<tr><td style='padding-right:12px'><b>") + caption + QStringLiteral("</b></td><td>") + value
        + QStringLiteral("</td></tr>");
}

QString explanationHtml(const AllocationCellExplanation &e)
{
    using Reason = AllocationCellExplanation::Reason;
    const QString format = QStringLiteral("yyyy-MM-dd");
    // The rows come in a fixed order. Optional rows are skipped: the position appears only when
    // there is an employee, and the formula, expanded arithmetic, reason and calculation info
    // appear only when they are non-empty. The result row always appears, showing "—" when the
    // result is empty.
    QString body = QStringLiteral("<table>");
    body += line(QStringLiteral("期间"), e.period.first.toString(format) + QStringLiteral(" 至 ") + e.period.last.toString(format));
    body += line(QStringLiteral("职员"), html(nameAndCode(e.employeeName, e.employeeCode)));
    if (e.reason != Reason::NoEmployee)
        body += line(QStringLiteral("职位"), html(nameAndCode(e.funcName, e.funcCode)));
    body += line(QStringLiteral("费用类别"), html(nameAndCode(e.custName, e.custCode)));
    if (!e.formula.isEmpty())
        body += line(QStringLiteral("公式"), QStringLiteral("<code>") + html(e.formula).replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</code>"));
    for (int i = 0; i < e.tokens.size(); ++i) {
        const ExplainedToken &t = e.tokens[i];
        // The parameter number starts at 1 for the first token.
        body += line(QStringLiteral("参数 %1").arg(i + 1),
                     html(kindText(t.token.kind) + QStringLiteral("：编码 ") + partsText(t, t.token.codes)
                          + QStringLiteral("，标签 ") + partsText(t, t.token.labels) + QStringLiteral("，当前名称 ")
                          + currentNames(t) + QStringLiteral("，值 ") + t.value));
    }
    if (!e.expanded.isEmpty())
        body += line(QStringLiteral("展开后的算式"), QStringLiteral("<code>") + html(e.expanded) + QStringLiteral("</code>"));
    body += line(QStringLiteral("结果"), QStringLiteral("<b>") + html(e.result.isEmpty() ? QStringLiteral("—") : e.result) + QStringLiteral("</b>"));
    if (!e.reasonText.isEmpty())
        body += line(QStringLiteral("原因"), html(e.reasonText));
    if (!e.failure.isEmpty())
        body += line(QStringLiteral("计算信息"), html(e.failure).replace(u'\r', QStringLiteral("<br>")));
    return body + QStringLiteral("</table>");
}

} // namespace

TfrmCellExplain::TfrmCellExplain(QWidget *parent, const AllocationCellExplanation &e,
                                 std::function<void(const QString &, const QString &)> openRecords)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCellExplain"));
    // The title names the category and the employee, and uses the code instead when a name is
    // empty.
    setWindowTitle(QStringLiteral("分摊明细 – ") + (e.custName.isEmpty() ? e.custCode : e.custName)
                   + QStringLiteral(" / ") + (e.employeeName.isEmpty() ? e.employeeCode : e.employeeName));

    MemoExplain = new QTextEdit(this);
    MemoExplain->setObjectName(QStringLiteral("MemoExplain"));
    MemoExplain->setReadOnly(true);
    MemoExplain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    MemoExplain->setHtml(explanationHtml(e));

    // Each token gets five text columns, plus a sixth column that holds the record button.
    GridTokens = new QTableWidget(int(e.tokens.size()), 6, this);
    GridTokens->setObjectName(QStringLiteral("GridTokens"));
    GridTokens->setHorizontalHeaderLabels({QStringLiteral("参数"), QStringLiteral("编码"), QStringLiteral("标签"),
                                           QStringLiteral("当前名称"), QStringLiteral("值"), QStringLiteral("明细")});
    GridTokens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridTokens->verticalHeader()->setVisible(false);
    GridTokens->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    GridTokens->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    for (int row = 0; row < e.tokens.size(); ++row) {
        const ExplainedToken &t = e.tokens[row];
        const QStringList cells = {kindText(t.token.kind), partsText(t, t.token.codes), partsText(t, t.token.labels),
                                   currentNames(t), t.value};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells[column]);
            // Every cell of a row shows the token's full text as its tooltip.
            item->setToolTip(t.token.text);
            if (column == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridTokens->setItem(row, column, item);
        }
        // Skips the button for a token that is not money, has no condition, or when the caller
        // passed an empty callback.
        if (!t.money() || t.condition.isEmpty() || !openRecords)
            continue;
        auto *records = new QPushButton(QStringLiteral("查看明细"), GridTokens);
        records->setObjectName(QStringLiteral("cmdRecords%1").arg(row));
        // The caption puts the second name (the category) before the first. Each name falls back
        // to its code, and an index past the list reads as empty.
        const QString who = t.token.names.value(0).isEmpty() ? t.token.codes.value(0) : t.token.names.value(0);
        const QString what = t.token.names.value(1).isEmpty() ? t.token.codes.value(1) : t.token.names.value(1);
        const QString caption = QStringLiteral("费用明细 – ") + what + QStringLiteral(" / ") + who;
        // The lambda captures copies of the callback, caption and condition, not references into
        // `e`.
        connect(records, &QPushButton::clicked, this, [openRecords, caption, condition = t.condition] {
            openRecords(caption, condition);
        });
        GridTokens->setCellWidget(row, 5, records);
    }
    // With no tokens, the grid is hidden and the HTML text alone fills the dialog.
    GridTokens->setVisible(!e.tokens.isEmpty());

    cmdClose = MakeButton(this, "cmdClose", kCloseCaption);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MemoExplain, 3);
    layout->addWidget(GridTokens, 2);
    layout->addLayout(buttons);
    resize(760, 480);
}

void ShowAllocationCellExplanation(QWidget *parent, db::Connection &connection, const CountPeriod &period,
                                   const QString &employeeCode, const QString &custCode,
                                   std::function<void(const QString &caption, const QString &condition)> openRecords)
{
    const AllocationCellExplanation explanation = ExplainAllocationCell(connection, period, employeeCode, custCode);
    // The dialog lives on the stack and exec blocks until it closes, so openRecords is only ever
    // called from inside that loop.
    TfrmCellExplain form(parent, explanation, std::move(openRecords));
    form.exec();
}
