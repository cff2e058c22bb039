#pragma once

#include "DbFixture.h"
#include "allocation/CustCountEngine.h"

#include <QStringList>

// A small company for the statistics engine, built so that every quirk of the tables shows:
//
//   departments            employees (* inactive)          positions
//   0001 总经办             00010001 王建国  (0001, 01)      01 经理
//     00010001 财务组       00010002 艾伦    (0001, 02)      02 职员
//   0002 销售部             000100010001 陈静 (00010001, 02)
//   0003 IT部               00020001 孙丽*  (0002, 01)
//
// The employee 00010001 shares his code with the sub-department 00010001, so he receives its
// employees and is no leaf; 销售部 has only a former employee and IT部 nobody: both are leaves.
//
//   categories: 0001 管理费用 > 00010001 办公费 > 000100010001 打印; 0001 > 00010002 通讯费;
//               0002 差旅费; 00090001 (its parent is missing: not shown)
//
// Expenses fall around March 2024, the period of the tests.
inline bool FillSmallCompany(const DbFixture &f)
{
    return f.exec(QStringLiteral("INSERT INTO TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal) VALUES "
                                 "('0001', '总经办', '', 0), ('00010001', '财务组', '0001', 1),"
                                 "('0002', '销售部', '', 0), ('0003', 'IT部', '', 0)"))
        && f.exec(QStringLiteral("INSERT INTO TEmployee (Code, UserName, ZZStu, TypeCode, FuncCode) VALUES "
                                 "('00010001', '王建国', 1, '0001', '01'), ('00010002', '艾伦', 1, '0001', '02'),"
                                 "('000100010001', '陈静', 1, '00010001', '02'), ('00020001', '孙丽', 0, '0002', '01')"))
        && f.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('01', '经理'), ('02', '职员')"))
        && f.exec(QStringLiteral("INSERT INTO TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal) VALUES "
                                 "('0001', '管理费用', '', 0), ('00010001', '办公费', '0001', 1),"
                                 "('000100010001', '打印', '00010001', 2), ('00010002', '通讯费', '0001', 1),"
                                 "('0002', '差旅费', '', 0), ('00090001', '孤儿', '0009', 1)"))
        && f.exec(QStringLiteral(
            "INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total) VALUES "
            "('2024-03-31 23:59:59', '0001', '', '00010001', 100),"       // last second of the period
            "('2024-04-01 00:00:00', '0001', '', '00010001', 1000),"      // the day after
            "('2024-02-29 23:59:59', '0001', '', '00010001', 5000),"      // the day before
            "('2024-03-01 00:00:00', '0001', NULL, '00010001', 7),"       // no employee, not even ''
            "('2024-03-05 10:00:00', '0001', '00010002', '00010001', 20),"
            "('2024-03-06 10:00:00', '0001', '', '000100010001', 3),"     // sub-category
            "('2024-03-07 10:00:00', '00010001', '', '00010001', -12.5)," // sub-department
            "('2024-03-08 10:00:00', '00010001', '000100010001', '0002', 40),"
            "('2024-03-09 10:00:00', '0001', '', '0002', NULL),"          // no amount
            "('2024-03-10 10:00:00', '0002', '00020001', '0002', 55.55),"  // former employee
            "('2024-03-11 10:00:00', '0002', '', '0002', 9),"
            "('2024-03-12 10:00:00', '0001', '00010001', '00010002', 30)"));
}

inline const CountPeriod kMarch2024{QDate(2024, 3, 1), QDate(2024, 3, 31)};

// The table as lines, cells joined by "|".
inline QStringList TableLines(const StringTable &table)
{
    QStringList lines;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.cell(column, row);
        lines << cells.join(u'|');
    }
    return lines;
}

// The data columns whose title (on any header row) is `title`, left to right.
inline QList<int> ColumnsTitled(const StringTable &table, const CountLayout &layout, const QString &title)
{
    QList<int> columns;
    for (int column = layout.fixedColumns; column < table.columnCount(); ++column)
        for (int row = 1; row < layout.fixedRows; ++row)
            if (table.cell(column, row) == title)
                columns << column;
    return columns;
}

// The data row of a category code.
inline int RowOf(const StringTable &table, const CountLayout &layout, const QString &code)
{
    for (int row = layout.fixedRows; row < table.rowCount(); ++row)
        if (table.cell(0, row) == code)
            return row;
    return -1;
}
