#pragma once

#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QVector>

class TGlimmer;

// How a table is put on paper: the paper and its margins, and what happens to columns that are
// wider than the page together.
struct GlimmerPageSetup {
    enum Mode {
        SplitColumns, // columns that do not fit continue on following pages
        FitWidth,     // the whole table is shrunk to the page width
    };
    QPageLayout pageLayout{QPageSize(QPageSize::A4), QPageLayout::Portrait,
                           QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter};
    Mode mode = SplitColumns;
    QString fontFamily = QStringLiteral("Noto Sans CJK SC");
};

// The pages of a TGlimmer, in points (1/72 inch) from the paper's top-left corner. Built from
// the column widths and heading texts only: page breaks follow from the row height and the
// paper, so the page count is known without touching a data cell.
class GlimmerLayout {
public:
    struct Column {
        int index = 0;        // TGlimmer column
        int visibleOrder = 0; // position among the visible columns of the whole table
        double x = 0;         // from the table's left edge
        double width = 0;
        int align = 0;        // 0 left, 1 centre, 2 right
    };
    // One drawn heading cell: `span` columns of a part from `first`, `rowSpan` heading rows.
    struct HeadingCell {
        int row = 0;
        int rowSpan = 1;
        int first = 0;
        int span = 1;
        QString text;
    };
    // The columns printed side by side on one page; the first visible column repeats on each.
    struct Part {
        QVector<Column> columns;
        QVector<HeadingCell> heading;
        double width = 0;
    };
    struct Page {
        int part = 0;
        int firstRow = 0; // data row; row pDataRowCount is the footer row
        int rowCount = 0;
        bool hasFooter = false;
    };

    GlimmerLayout(const TGlimmer &glimmer, const GlimmerPageSetup &setup);

    const TGlimmer &glimmer() const { return m_glimmer; }
    const GlimmerPageSetup &setup() const { return m_setup; }

    int pageCount() const { return int(m_parts.size()) * m_pagesPerPart; }
    // Pages run down the rows of the first part, then down the rows of the next part.
    Page page(int index) const;
    const QVector<Part> &parts() const { return m_parts; }
    int pagesPerPart() const { return m_pagesPerPart; }
    int rowsPerPage() const { return m_rowsPerPage; }
    int headerRowCount() const { return m_headerRows; }

    double scale() const { return m_scale; } // below 1 when the table is fitted to the width
    double rowHeight() const { return m_rowHeight; }
    double fontSize() const { return m_fontSize; } // points, for cells and headings
    QSizeF paperSize() const { return m_paper.size(); }
    QRectF titleRect() const { return m_titleRect; }
    QRectF footRect() const { return m_footRect; }
    // The heading's top-left corner for a part, the table centred between the margins.
    QPointF tableOrigin(int part) const;
    QRectF headingCellRect(int part, const HeadingCell &cell) const;
    QString pageNumberText(int page) const;

private:
    void buildParts(double availableWidth);
    void buildHeading(Part &part) const;

    const TGlimmer &m_glimmer;
    GlimmerPageSetup m_setup;
    QRectF m_paper;
    QRectF m_content;
    QRectF m_titleRect;
    QRectF m_footRect;
    double m_tableTop = 0;
    double m_scale = 1;
    double m_rowHeight = 12;
    double m_fontSize = 9;
    int m_headerRows = 1;
    int m_tableRows = 0; // data rows plus the footer row
    int m_rowsPerPage = 1;
    int m_pagesPerPart = 1;
    QVector<Part> m_parts;
};
