#pragma once

#include "allocation/CustCountChartData.h"

#include <QImage>
#include <QWidget>

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSplitter;

// The charts of a computed statistics table: a stacked bar per department with one stack per
// expense category, and a pie of the categories, at the top level or one level down. The
// figures come from the table handed in; nothing is read from the database.
class CustCountCharts : public QWidget {
    Q_OBJECT
public:
    explicit CustCountCharts(QWidget *parent = nullptr);

    // Shows the charts of `table`: the allocation table, or the basic table computed with or
    // without "部门包含下级费用"; `exact` the basic table's exact cells, when it kept them.
    void setTable(const StringTable &table, const CountLayout &layout, bool allocation, bool includeSub,
                  const CountExactCells &exact = {});

    const CustCountChartData &data() const { return m_data; }
    ChartDepth depth() const;
    void setDepth(ChartDepth depth);

    // Both charts side by side, as saved.
    QImage picture() const;
    // Both charts on one page of `printer`, the bars above the pie, drawn at the size they are
    // shown; false when printing could not start.
    bool printCharts(QPrinter &printer) const;

    QChart *barChart() const;
    QChart *pieChart() const;

    QComboBox *cboDepth;
    QPushButton *btnSavePicture;
    QPushButton *btnPrint;

public slots:
    // "保存图片": asks for a file and writes the picture as PNG.
    void savePicture();
    // "打印": the printer dialog on the program's printer, then the charts.
    void print();

private:
    void rebuild();
    QString tableTitle() const;

    StringTable m_table;
    CountLayout m_layout;
    CountTableKind m_kind = CountTableKind::Basic;
    CountExactCells m_exact;
    CustCountChartData m_data;
    QLabel *m_hint;
    QSplitter *m_splitter;
    QChartView *m_barView;
    QChartView *m_pieView;
};
