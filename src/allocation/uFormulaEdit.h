#pragma once

#include "allocation/CustCountEngine.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class FormulaNames;

namespace db {
class DataSet;
}

// Edits the formula of one pair of a position and an expense category and stores it in
// TFormula: the stored row is updated, or a row is inserted when the pair has none.
class TfrmFormulaEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFormulaEdit(QWidget *parent = nullptr);
    ~TfrmFormulaEdit() override;

    QString FuncCode;     // the position
    QString CustTypeCode; // the expense category

    // Reads the pair's row; false after "读取本地数据发生错误！".
    bool ReadyData();
    // Puts `text` in place of the memo's selection, or at the caret, and focuses the memo.
    // The clipboard is left alone: it holds what the user copied.
    void InsertText(const QString &text);

    QGroupBox *GroupBox1;
    QPlainTextEdit *EditMormula;
    QWidget *Panel2;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton4;
    QToolButton *SpeedButton5;
    QToolButton *SpeedButton6;
    QPushButton *Button1;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *cmdReg;
    QPushButton *cmdClose;
    QLabel *Label1;
    QPushButton *cmdCheck;         // "检查公式"
    QLabel *LabelCheck;            // the check's result, kept up to date while the user types
    QPushButton *cmdRefreshLabels; // rewrites stale labels; shown only when there are some
    QTimer *CheckTimer;            // the pause after typing before the check runs
    db::DataSet *dsQuery;

    // The period whose value the check shows: last month by default.
    CountPeriod CheckPeriod;

public slots:
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void cmdRegClick();
    void cmdCloseClick();
    void cmdCheckClick();         // checks the text now
    void cmdRefreshLabelsClick(); // the labels of the text written as the pickers write them now
    void reject() override; // also Esc: an unsaved new row is dropped

protected:
    void showEvent(QShowEvent *event) override;

private:
    const FormulaNames *names(); // read once, on the first check; null when it cannot be read
    std::unique_ptr<FormulaNames> m_names;
    bool m_namesRead = false;
};

// Runs the editor for the pair; its caption is "修改" + `caption`. False when the formula
// could not be read (the editor is then not shown); true once it has closed, saved or not.
bool OpenFormulaEditor(const QString &funcCode, const QString &custTypeCode, const QString &caption);
