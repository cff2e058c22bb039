#pragma once

#include "DmFixture.h"

// A row or two in every table, so that a lost, extra or cleared row shows: a top-level
// department (level 0) with one employee, a position, a top-level expense category, a client,
// a provider, a formula and two expenses.
inline bool SeedEveryTable(DmFixture &fix)
{
    return fix.exec(QStringLiteral("INSERT INTO TEmpClass (TypeCode, TypeName, ParTypeCode, nLeveal) VALUES ('0001','行政部','',0)"))
        && fix.exec(QStringLiteral("INSERT INTO TFunc (FuncCode, FuncName) VALUES ('JL','经理')"))
        && fix.exec(QStringLiteral("INSERT INTO TEmployee (Code, UserName, TypeCode, FuncCode) VALUES ('00010001','张三','0001','JL')"))
        && fix.exec(QStringLiteral("INSERT INTO TCustClass (TypeCode, TypeName, ParTypeCode, nLeveal) VALUES ('0001','差旅费','',0)"))
        && fix.exec(QStringLiteral("INSERT INTO TClientClass (TypeCode, TypeName) VALUES ('0001','客户甲')"))
        && fix.exec(QStringLiteral("INSERT INTO TProviderClass (TypeCode, TypeName) VALUES ('0001','供应商甲')"))
        && fix.exec(QStringLiteral("INSERT INTO TFormula (FuncCode, CustTypeCode, Formula) VALUES ('JL','0001','{SUM_D 0001:行政部\\}*2')"))
        && fix.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, EmpID, CustCode, Total, Desp) "
                                   "VALUES ('2026-01-05 00:00:00','0001','00010001','0001',120.5,'火车票')"))
        && fix.exec(QStringLiteral("INSERT INTO TBillDetail (OcrDate, DepartCode, CustCode, Total) "
                                   "VALUES ('2026-01-06 00:00:00','0001','0001',80)"));
}
