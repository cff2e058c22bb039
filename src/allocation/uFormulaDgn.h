#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class CategoryTree;
class DBGridEh;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace db {
class DataSet;
}

// Positions on the left, expense categories on the right, and the formula of the selected
// pair below; "修改(&E)" opens the formula editor for the pair.
class TfrmFormulaDgn : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFormulaDgn(QWidget *parent = nullptr);
    ~TfrmFormulaDgn() override;

    bool ReadyData(); // the positions; false (silently) when they cannot be read
    bool ReadyTree(); // the expense categories, every level, the first node selected
    QTreeWidgetItem *FindNode(const QString &code) const;
    // Shows the selected pair in the caption of GroupF and its stored formula.
    void Readyformula();

    QGroupBox *GroupBox1;
    DBGridEh *DBGridEh1;
    QGroupBox *GroupBox3;
    QTreeWidget *Tree;
    QGroupBox *GroupF;
    QPlainTextEdit *EditFormula;
    QPushButton *cmdReg;
    QPushButton *cmdCheckAll; // "公式检查"
    QPushButton *cmdClose;
    db::DataSet *dsQuery;
    db::DataSet *dstemp;

public slots:
    void dsQueryAfterScroll();
    void TreeClick();
    void cmdRegClick();
    void cmdCheckAllClick(); // lists the pairs whose formula needs attention
    void cmdCloseClick();

public:
    // Selects the position and the category (when they are listed) and opens the editor on the
    // pair as "修改(&E)" does; false when either cannot be selected.
    bool EditPair(const QString &funcCode, const QString &custCode);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose(QCloseEvent *event);
    bool positionsEmpty() const;

    std::unique_ptr<CategoryTree> m_tree;
    bool m_treeLoaded = false; // the selection made by loading is no move of the user's
};

// Opens one more formula design window, an MDI child of the main window that frees itself
// when closed; false, with nothing shown, when it could not be loaded.
bool OpenFormulaDgnWindow();
