#pragma once

#include "allocation/CustCountEngine.h"

#include <QDialog>
#include <QString>

#include <functional>

class QWidget;
namespace db {
class Connection;
}

// Shows why an allocation cell reads what it reads: employee, position, category, the formula
// with each token's codes, current names and value, the expanded arithmetic and the result. Each
// money token offers "查看明细", which calls `openRecords` with a caption and the condition of
// its records.
void ShowAllocationCellExplanation(QWidget *parent, db::Connection &connection, const CountPeriod &period,
                                   const QString &employeeCode, const QString &custCode,
                                   std::function<void(const QString &caption, const QString &condition)> openRecords);

class QPushButton;
class QTableWidget;
class QTextEdit;
struct AllocationCellExplanation;

// The dialog behind ShowAllocationCellExplanation.
class TfrmCellExplain : public QDialog {
    Q_OBJECT
public:
    TfrmCellExplain(QWidget *parent, const AllocationCellExplanation &explanation,
                    std::function<void(const QString &caption, const QString &condition)> openRecords);

    QTextEdit *MemoExplain;   // everything, as text the user can select and copy
    QTableWidget *GridTokens; // one row per token, "查看明细" on the money tokens
    QPushButton *cmdClose;
};
