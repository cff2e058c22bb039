#pragma once

#include <QString>
#include <QWidget>

class DBGridEh;
class QPushButton;

namespace db {
class DataSet;
}

// The expense records behind one figure of the statistics: "Select * from TBillDetail where"
// a condition, with the expense query window's columns, footer, print and export. A record
// changed or deleted from here is announced, so that the tables built from it can say they
// are out of date.
class TfrmCellRecords : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCellRecords(QWidget *parent = nullptr);

    // Lists the records of `condition` (written as the statistics statements write it),
    // newest first; false after saying so when the query failed.
    bool ReadyData(const QString &condition);
    const QString &condition() const { return m_condition; }

    DBGridEh *DBGridEh1;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *cmdReg;
    QPushButton *Button2;
    QPushButton *cmdClose;
    db::DataSet *dsQuery;

signals:
    // A record of the list was changed or deleted in the database.
    void recordsChanged();

public slots:
    void cmdRegClick();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void cmdCloseClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_condition;
};

// Opens the list of `Select * from TBillDetail where <condition>` as one more MDI child under
// `caption`; null (after the message) when the query failed.
QWidget *OpenExpenseDetailWindow(const QString &caption, const QString &condition);
