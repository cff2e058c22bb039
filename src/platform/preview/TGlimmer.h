#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <vector>

// The table description a print preview lays out on pages: global settings, per column a
// width (pixels, 0 hides the column) and an alignment (0 left, 1 centre, 2 right), heading
// texts by column and heading row, and cell texts by column and data row. Rows and columns are
// numbered from 0; data row pDataRowCount (one past the last) may hold a footer row.
//
// The operations are virtual so that a test can record what a fill routine hands over.
class TGlimmer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int pPrintType READ pPrintType WRITE setPPrintType)
    Q_PROPERTY(int pRowHeight READ pRowHeight WRITE setPRowHeight)
    Q_PROPERTY(QString pCaption READ pCaption WRITE setPCaption)
    Q_PROPERTY(int pColCount READ pColCount WRITE setPColCount)
    Q_PROPERTY(int pHeaderRowCount READ pHeaderRowCount WRITE setPHeaderRowCount)
    Q_PROPERTY(int pDataRowCount READ pDataRowCount WRITE setPDataRowCount)
    Q_PROPERTY(int pCountRowCount READ pCountRowCount WRITE setPCountRowCount)
    Q_PROPERTY(bool pShowCount READ pShowCount WRITE setPShowCount)
    Q_PROPERTY(bool pActive READ pActive WRITE setPActive)
public:
    explicit TGlimmer(QObject *parent = nullptr);
    ~TGlimmer() override;

    int pPrintType() const { return m_printType; }
    int pRowHeight() const { return m_rowHeight; }
    QString pCaption() const { return m_caption; }
    int pColCount() const { return int(m_columns.size()); }
    int pHeaderRowCount() const { return m_headerRowCount; }
    int pDataRowCount() const { return m_dataRowCount; }
    int pCountRowCount() const { return m_countRowCount; }
    bool pShowCount() const { return m_showCount; }
    bool pActive() const { return m_active; }

    virtual void setPPrintType(int value) { m_printType = value; }
    virtual void setPRowHeight(int value) { m_rowHeight = value; }
    virtual void setPCaption(const QString &value) { m_caption = value; }
    virtual void setPColCount(int value);
    virtual void setPHeaderRowCount(int value);
    virtual void setPDataRowCount(int value);
    virtual void setPCountRowCount(int value) { m_countRowCount = value; }
    virtual void setPShowCount(bool value) { m_showCount = value; }
    // Activating lets the view lay the pages out and show them.
    virtual void setPActive(bool value);

    virtual void SetColWidth(int column, int width);
    virtual void SetColAlign(int column, int alignment);
    virtual void SetCellText(int column, int row, const QString &text);
    virtual void SetTitleText(int column, int row, const QString &text);
    virtual void FinishAlignGrid();

    int colWidth(int column) const;
    int colAlign(int column) const;
    // Data rows 0 .. pDataRowCount - 1 and the footer row pDataRowCount.
    QString cellText(int column, int row) const;
    QString titleText(int column, int row) const;
    bool hasFooterRow() const { return m_footerWritten; }
    // Releases the spare capacity of the cell buffers once the table is complete.
    void squeeze(); // gives back what the buffers reserved; done when the table is activated

signals:
    void activeChanged(bool active);
    // The preview's own return command: the window that holds it closes.
    void OnReturn();

private:
    // A column's cell texts live in one UTF-16 buffer; a cell is a slice of it. A rewritten
    // cell appends its new text and leaves the old slice unused.
    struct Slice {
        quint32 start = 0;
        quint32 length = 0;
    };
    struct Column {
        int width = 0;
        int align = 0;
        QVector<QString> titles;
        std::vector<char16_t> text;
        std::vector<Slice> cells; // data rows, then the footer row
    };
    Column *column(int index);
    const Column *column(int index) const;

    int m_printType = 0;
    int m_rowHeight = 16;
    QString m_caption;
    int m_headerRowCount = 1;
    int m_dataRowCount = 0;
    int m_countRowCount = 0;
    bool m_showCount = false;
    bool m_active = false;
    bool m_footerWritten = false;
    QVector<Column> m_columns;
};
