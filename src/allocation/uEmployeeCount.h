#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class CategoryTree;
class DBGridEh;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace db {
class DataSet;
}

// Builds a headcount token: "{SUM_D " for a department clicked in the tree, "{SUM_F " for a
// position clicked in the list; whichever was clicked last.
class TfrmEmployeeCount : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEmployeeCount(QWidget *parent = nullptr);
    ~TfrmEmployeeCount() override;

    QString Result; // set by 确认 only

    bool ReadyData(); // the department tree, two levels, first node selected
    bool ReadyFunc(); // the positions

    QGroupBox *GroupBox1;
    QTreeWidget *Tree;
    QGroupBox *GroupBox2;
    DBGridEh *DBGridEh1;
    QLabel *Label1;
    QLineEdit *EditCountFor;
    QPushButton *cmdReg;
    QPushButton *cmdClose;
    db::DataSet *dsQuery;

public slots:
    void TreeClick();
    void DBGridEh1MouseUp();
    void cmdRegClick();
    void cmdCloseClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<CategoryTree> m_tree;
    bool m_loaded = false; // the selection made by loading is not a click
};

// Runs the headcount picker; the confirmed token, or "" (cancelled, nothing picked, not shown).
QString PickEmployeeCount();
