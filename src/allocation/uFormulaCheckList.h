#pragma once

#include "allocation/FormulaCheck.h"

#include <QDialog>
#include <QVector>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

// The pairs of a position and an expense category whose formula needs attention, one row each;
// a double-click hands the pair to `openPair` (which opens the editor) and the list is read again.
class TfrmFormulaCheckList : public QDialog {
    Q_OBJECT
public:
    using OpenPair = std::function<void(const QString &funcCode, const QString &custCode)>;
    TfrmFormulaCheckList(QWidget *parent, OpenPair openPair);

    // Runs the check of every formula; false after "读取数据出现错误。".
    bool ReadyData();

    QLabel *LabelSummary;
    QTableWidget *GridIssues;
    QPushButton *cmdClose;
    QVector<FormulaPairIssue> Issues;

public slots:
    void GridIssuesDblClick(int row);

private:
    OpenPair m_openPair;
};
