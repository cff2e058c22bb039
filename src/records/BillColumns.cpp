/*
 * Defines the column set of an expense-record grid and a helper that builds such a grid.
 * BillQueryColumns gives each TBillDetail field a caption, width and display format, hides the
 * four code columns, and fills three footer cells: a caption under the number, a record count
 * under the contract number and the amount total.
 */
#include "records/BillColumns.h"

#include "platform/grid/DBGridEh.h"

// The design widths, with the number (seven digits on a large company), the department name
// and the remarks widened so typical texts fit.
QList<GridColumn> BillQueryColumns()
{
    const Qt::Alignment centred = Qt::AlignCenter;
    // Hidden columns get no width. "0条" and "0.00" are the formats the footer count and sum are
    // shown in.
    return {
        GridColumn(QStringLiteral("ID"), QStringLiteral("序号"), 52).footerText(QStringLiteral("合计"), centred),
        GridColumn(QStringLiteral("OcrDate"), QStringLiteral("发生日期"), 66).format(QStringLiteral("yyyy-MM-dd")),
        GridColumn(QStringLiteral("ContractNo"), QStringLiteral("合同编号"), 110).footerCount(QStringLiteral("0条"), centred),
        GridColumn(QStringLiteral("Provider"), QStringLiteral("目标单位"), 147),
        GridColumn(QStringLiteral("DepartCode"), QStringLiteral("部门代码")).hidden(),
        GridColumn(QStringLiteral("DepartName"), QStringLiteral("部门名称"), 84),
        GridColumn(QStringLiteral("EmpName"), QStringLiteral("职员名称"), 66),
        GridColumn(QStringLiteral("EmpID"), QStringLiteral("雇员编号")).hidden(),
        GridColumn(QStringLiteral("CustCode"), QStringLiteral("费用代码")).hidden(),
        GridColumn(QStringLiteral("CustName"), QStringLiteral("费用类别"), 94),
        GridColumn(QStringLiteral("Total"), QStringLiteral("金额"), 74)
            .format(QStringLiteral("0.00"))
            .footerSum(QStringLiteral("0.00"), centred),
        GridColumn(QStringLiteral("PayStyle"), QStringLiteral("支付方式"), 74),
        GridColumn(QStringLiteral("Desp"), QStringLiteral("备注"), 180),
    };
}


// Sets the columns before binding the data set, with the footer and row indicator switched on.
DBGridEh *MakeBillGrid(QWidget *parent, db::DataSet *dataSet)
{
    auto *grid = new DBGridEh(parent);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setColumns(BillQueryColumns());
    grid->setFooterVisible(true);
    grid->setRowIndicator(true);
    grid->setDataSet(dataSet);
    return grid;
}
