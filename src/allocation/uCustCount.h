#pragma once

#include "allocation/CountReconcile.h"
#include "allocation/CustCountEngine.h"

#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class CustCountCharts;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QThread;
class TStringAlignGrid;
struct CustCountJob;

// The two cross tables of a period: on the first page the expense sums per category and
// department or employee, on the second each employee's share by the formulas of his
// position. A table is computed on a worker thread with a read connection of its own, so the
// window stays responsive and the table is one consistent snapshot; the filled table is
// moved into the grid here when the worker is done.
class TfrmCustCount : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCustCount(QWidget *parent = nullptr);
    ~TfrmCustCount() override;

    // Starts reading the layout of `table` (Grid or GridCalc) and filling it on the worker,
    // and returns at once; false while a table is still being computed: one computation at a
    // time. The layout is shown when it arrives, after which layoutShown() says whether it
    // could be read (having said what failed); the cells follow when the computation ends.
    bool ReadyfixCount(TStringAlignGrid *table);
    // The title of a column: its first non-empty header text from the top, row 0 not counted.
    QString getColTitle(const TStringAlignGrid *table, int column) const;
    bool computing() const { return m_job != nullptr; }
    // Opens the list of the expense records that make up a data cell of the basic table, as
    // it was computed; null for any other cell or when the list could not be read.
    QWidget *ShowCellRecords(int column, int row);
    // What the reconciliation columns show for the allocation table, as last computed.
    const Reconciliation &reconciliation() const { return m_reconciliation; }
    // Explains an allocation cell of the table as last computed; false for any other cell.
    bool ShowAllocationCell(int column, int row);

    QTabWidget *PageControl1;
    QWidget *TabSheet1;
    QWidget *TabSheet2;
    QWidget *TabSheet3;       // "图表": the charts of a computed table, shown once one is computed
    QComboBox *cboChartTable; // which table the charts show
    CustCountCharts *Charts;
    TStringAlignGrid *Grid;
    TStringAlignGrid *GridCalc;
    QLabel *Label1;
    QDateEdit *dtStart;
    QLabel *Label2;
    QDateEdit *dtend;
    QCheckBox *chkIncludeSub;
    QPushButton *Button1;
    QPushButton *Button4;
    QPushButton *Button6;
    QPushButton *cmdReg;
    QPushButton *cmdClose;
    QProgressBar *ProgressBar1;
    QLabel *lblStatus1; // why the basic table stopped short
    QPushButton *Button2;
    QPushButton *Button5;
    QPushButton *Button3;
    QProgressBar *ProgressBar2;
    QLabel *lblStatus2; // why the allocation table stopped short
    QCheckBox *chkReconcile;
    QLabel *lblReconcile; // the reconciliation in one line
    QLabel *lblFormulaCheck; // formulas that fail their check, with a link to the list
    QMenu *PopupMenu1;
    QAction *Excel1;
    QAction *N2;
    QAction *N3; // the records of the current cell
    QMenu *PopupMenu2;
    QAction *MenuItem1;
    QAction *N1;

signals:
    void layoutShown(bool shown);

public slots:
    void Button1Click();
    void cmdRegClick();
    void Excel1Click();
    void MenuItem1Click();
    void Button6Click();
    void N2Click();
    void Button5Click();
    void N1Click();
    void cmdCloseClick();
    void GridDblClick(const QModelIndex &index);
    void N3Click();
    void GridCalcDblClick(const QModelIndex &index);
    void lblFormulaCheckLinkActivated();
    void chkReconcileClick();
    // The records behind the tables changed: both say so until they are computed again.
    void markOutOfDate();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FormClose();
    // The pickers' period, or false after saying that its first day is after its last.
    bool periodAccepted();
    // The talking part of the layout: false after the message of a tree that could not be read.
    bool ReadyRowHeader(const CountLayoutResult &result);
    bool ReadyColHeader(const CountLayoutResult &result);
    void ReadyEmp(const QString &departmentCode); // its employees could not be read
    // Moves a finished computation into its grid and says how it ended.
    void ReadyGridData(CustCountJob &job);
    void ReadyCalc(CustCountJob &job);

    void showLayout(TStringAlignGrid *table, const CountLayout &layout, StringTable &&cells);
    // What the worker hands over, each tagged with its computation: a stopped one's is dropped.
    void layoutArrived(int serial);
    void showProgress(int serial, int done, int total);
    void computationFinished();
    void setComputing(bool on);
    void stopComputing();
    QProgressBar *progressBarOf(const TStringAlignGrid *table) const;
    QLabel *statusOf(const TStringAlignGrid *table) const;
    void showFormulaFailures(const QVector<CountFormulaFailure> &failures);
    void showReconciliation();
    // Checks the stored formulas before an allocation and says whether any fails.
    void CheckFormulas();
    // Lists a figure's records; a change there marks the tables out of date.
    QWidget *openRecords(const QString &caption, const QString &condition);
    void hideReconciliation();
    // The charts page: shown once a table is complete; it draws the chosen table.
    void updateChartPage();
    void PageControl1Change(int index);
    void showCharts();

    // A table as its cells were computed: the cells' period and mode, not the pickers' now.
    struct Computed {
        CountLayout layout;
        CountPeriod period;
        bool includeSub = false;
        bool complete = false;
        CountExactCells exact; // of the basic table, when some amount was not whole cents
    };
    Computed m_basic;
    Computed m_calc;
    QWidget *m_lastTablePage = nullptr; // the table page the user looked at last
    QVector<DecimalSum> m_categoryTotals; // of the allocation's rows; empty when unread
    bool m_categoryTotalsRead = false;
    int m_calcColumns = 0; // the allocation table's own columns, without the reconciliation
    Reconciliation m_reconciliation;

    std::unique_ptr<CustCountJob> m_job;
    QThread *m_worker = nullptr;
    int m_serial = 0; // of the latest computation
    bool m_regEnabled = false; // cmdReg's own state while the computing buttons are off
};

// Opens one more statistics window with last month's basic table; false, and nothing shown,
// when the table's layout could not be read.
bool OpenCustCountWindow();

// For tests: runs on the worker between reading a layout and filling its cells, handed the
// computation's cancel flag. Empty by default.
using CustCountWorkerHook = std::function<void(const std::atomic<bool> &cancel)>;
void SetCustCountWorkerHook(CustCountWorkerHook hook);
// For tests: runs on the worker before it opens its connection and reads the layout.
void SetCustCountLayoutHook(CustCountWorkerHook hook);
