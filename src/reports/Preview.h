#pragma once

#include <QDialog>
#include <QString>

class AlignGridSource;
class DBGridEh;
class GlimmerView;
class TGlimmer;

namespace db {
class DataSet;
}

// The print preview window: hands a grid's table, cell by cell, to its TGlimmer and shows the
// pages the view lays out. Filled while hidden, then opened modally and maximised.
class TfrmPreview : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreview(QWidget *parent = nullptr);
    // Fills `glimmer` (taken over as a child) instead of a table description of its own.
    explicit TfrmPreview(TGlimmer *glimmer, QWidget *parent = nullptr);
    ~TfrmPreview() override;

    // From a data grid and the dataset it shows; walks the dataset, which ends past its last row.
    void ReadyData1(const QString &title, DBGridEh *grid, db::DataSet *dataSet);
    // From a string grid: row 0 the column titles, rows 1 and on the data.
    void ReadyData3(const QString &title, const AlignGridSource &grid);
    // Heading lines of a column title: one more than its "|" separators.
    static int GetMaxTitleRow(const QString &title);

    TGlimmer *Glimmer;

public slots:
    void GlimmerReturn();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void writeHeadings(const QStringList &titles, int rows);

    GlimmerView *m_view;
};

// Preview of a data grid with its dataset; "无查询结果！" and no preview when the dataset is
// closed. Always true.
bool PreviewDBGrid(const QString &title, DBGridEh *grid, db::DataSet *dataSet);
// Preview of a string grid. Always true.
bool PreviewAlignGrid(const QString &title, const AlignGridSource &grid);
