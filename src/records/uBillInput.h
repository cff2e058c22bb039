#pragma once

#include <QDialog>
#include <QString>
#include <QTime>

class QComboBox;
class QKeyEvent;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace db {
class DataSet;
}

// The dialog in which one expense record is entered or changed: category and department (with
// an optional employee) from the pickers, amount, date, contract, counterparty, payment and a
// remark. An amount above the chosen employee's limit is stored only after a question.
class TfrmBillInput : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBillInput(QWidget *parent = nullptr);

    QString SelCustCode;
    QString SelDepartCode;
    QString SelEmpCode;
    bool Cancelled = true;

    bool ReadyData(qint64 id);
    bool SaveData();

    QLineEdit *EditCustType;
    QLineEdit *EditContractNo;
    QComboBox *cmbComp;
    QLineEdit *EditDepart;
    QLineEdit *EditEmp;
    QLineEdit *EditTotal;
    QComboBox *cmbPayStyle;
    QDateEdit *dtOcr;
    QPlainTextEdit *EditDesp;
    QPushButton *cmdReg;
    QPushButton *cmdClose;
    QToolButton *sbCustType;
    QToolButton *sbEmp;
    db::DataSet *dsQuery;

public slots:
    void sbCustTypeClick();
    void EditCustTypeDblClick();
    void sbEmpClick();
    void EditDepartDblClick();
    void EditEmpDblClick();
    void cmdRegClick();
    void cmdCloseClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    // Moment the dialog was created: its time of day goes with every date stored.
    QTime m_createdTime;
};

// True for the keys that open a picker from its box: F4, Alt+Down, and Space where the box
// takes no typing.
bool OpensPicker(const QKeyEvent *key, bool typedBox);

// Opens the entry dialog for TBillDetail.ID `id` (-1 for a new record); true when a save
// succeeded, so the caller reloads its list.
bool OpenBillEditor(qint64 id);
