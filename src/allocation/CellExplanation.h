#pragma once

#include "allocation/CustCountEngine.h"
#include "allocation/FormulaCheck.h"

#include <QString>
#include <QVector>

namespace db {
class Connection;
}

// One token of the formula behind an allocation cell, with its figure in the period.
struct ExplainedToken {
    FormulaTokenInfo token;
    QString value;     // as it enters the arithmetic, "0.00"
    QString condition; // money tokens: the records it sums, as the statement reads after "Where";
                       // empty for headcounts and for a token that names no one
    bool money() const { return token.kind == FormulaToken::Count || token.kind == FormulaToken::CountEmp; }
};

// Why an allocation cell reads what it reads.
struct AllocationCellExplanation {
    enum class Reason {
        Computed,        // the formula was computed
        NoEmployee,      // the code names no employee (a department column): "0.00"
        NoPosition,      // the employee holds no position: "0.00"
        NoFormula,       // no formula for the position and the category: "0.00"
        EmptyFormula,    // the formula is empty: "0.00"
        Failed,          // the formula could not be computed: "0.00"
        DatabaseFailure, // reading failed; the statistics window stops there
    };

    QString employeeCode;
    QString employeeName;
    QString funcCode;
    QString funcName;
    QString custCode;
    QString custName;
    CountPeriod period;
    QString formula; // as stored
    QVector<ExplainedToken> tokens;
    QString expanded; // the arithmetic handed to the evaluator
    QString result;   // the cell text
    Reason reason = Reason::DatabaseFailure;
    QString reasonText; // why the cell reads "0.00"; empty when the formula computed
    QString failure;    // the computation's message, as the statistics window lists it
};

// Explains the allocation cell of an employee (column) and a category (row) for the period. The
// result is the cell, computed the way the statistics window computes it. Nothing is shown.
AllocationCellExplanation ExplainAllocationCell(db::Connection &connection, const CountPeriod &period,
                                                const QString &employeeCode, const QString &custCode);
