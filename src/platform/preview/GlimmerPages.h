#pragma once

#include <QAbstractScrollArea>

class GlimmerLayout;

// The pages of a layout one below the other (or two side by side), drawn on demand: a paint
// walks only the pages inside the visible area, so a table of thousands of pages costs no more
// to show than one page.
class GlimmerPages : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit GlimmerPages(QWidget *parent = nullptr);

    void setPageLayout(const GlimmerLayout *layout); // not owned; nullptr shows nothing
    // 1 shows the paper at its real size on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setFacing(bool facing);
    bool facing() const { return m_facing; }
    // The zoom at which one page (or two facing ones) fills the width, or the whole view.
    double fitWidthZoom() const;
    double fitPageZoom() const;

    // Where a page lies in the scrolled content, in pixels.
    QRect pageRect(int page) const;
    QSize pageSize() const;
    void scrollToPage(int page);

signals:
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double pixelsPerPoint() const;
    int columns() const { return m_facing ? 2 : 1; }
    QSize contentSize() const;
    void updateScrollBars();

    const GlimmerLayout *m_layout = nullptr;
    double m_zoom = 1;
    bool m_facing = false;
};
