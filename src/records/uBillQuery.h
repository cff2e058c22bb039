#pragma once

#include <QString>
#include <QWidget>

class DBGridEh;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace db {
class DataSet;
}

// The expense records of a period, narrowed by text filters, newest first, with count and sum
// in the footer; records are added, changed, deleted, sorted, printed and exported from here.
// Every opening is one more window of its own.
class TfrmBillQuery : public QWidget {
    Q_OBJECT
public:
    explicit TfrmBillQuery(QWidget *parent = nullptr);

    // Runs the query for the period plus `filter` (pieces starting with " and "); false when it
    // failed, after saying so.
    bool ReadyData(const QString &filter);
    // The six filter pieces of the boxes that are not empty, in their fixed order.
    QString FilterText() const;

    // Direction of the next title-click sort, shared by every query window and column.
    static bool SortAscending;

    QDateEdit *dtStart;
    QDateEdit *dtEnd;
    QPushButton *cmdQuery;
    QLineEdit *EditClass;
    QLineEdit *EditEmp;
    QLineEdit *EditCustType;
    QLineEdit *EditContractNo;
    QLineEdit *EditProvider;
    QLineEdit *EditPayStyle;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *SpeedButton3;
    DBGridEh *DBGridEh1;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Button1;
    QPushButton *cmdReg;
    QPushButton *Button2;
    QPushButton *cmdImport;
    QPushButton *cmdClose;
    db::DataSet *dsQuery;

public slots:
    void cmdQueryClick();
    void Button1Click();
    void cmdRegClick();
    void Button2Click();
    void cmdImportClick();
    void Button3Click();
    void Button4Click();
    void DBGridEh1TitleClick(int column);
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void cmdCloseClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    // Opens the picker that belongs to a filter box; false for a box without one.
    bool openPickerOf(QObject *box);
};

// Opens one more query window on the last 92 days; false (and no window) when the first
// query failed.
bool OpenBillQuery();
