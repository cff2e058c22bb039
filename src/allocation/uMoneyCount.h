#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class CategoryTree;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Builds a money token from a department or an employee and an expense category:
// "{COUNT " for a department, "{COUNTEMP " for an employee.
class TfrmMoneyCount : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMoneyCount(QWidget *parent = nullptr);
    ~TfrmMoneyCount() override;

    QString Result; // set by 确认 only

    bool ReadyData();  // the expense categories, every level, nothing selected
    bool ReadyData1(); // the departments, every level, with every employee, nothing selected
    QTreeWidgetItem *FindNode(const QString &code) const;  // in Tree
    QTreeWidgetItem *FindNode1(const QString &code) const; // in TreeView1
    // The token of the two selections; "" unless both trees have one.
    QString GetFu() const;

    QGroupBox *GroupBox1;
    QTreeWidget *TreeView1;
    QGroupBox *GroupBox2;
    QTreeWidget *Tree;
    QLabel *Label1;
    QLineEdit *EditCountFor;
    QPushButton *cmdReg;
    QPushButton *cmdClose;

public slots:
    void TreeView1Click();
    void TreeClick();
    void cmdRegClick();
    void cmdCloseClick();

private:
    void addEmployees();

    std::unique_ptr<CategoryTree> m_custTree;
    std::unique_ptr<CategoryTree> m_departTree;
};

// Runs the money picker; the confirmed token, or "" (cancelled, nothing picked, not shown).
QString PickMoneyCount();
