#pragma once

#include "platform/preview/GlimmerLayout.h"

#include <QWidget>

#include <memory>

class GlimmerPages;
class QAction;
class QLabel;
class TGlimmer;

// The print preview of a TGlimmer: its pages on screen, zoom, one page or facing pages,
// paper orientation, split or fitted columns, the printer's dialog, printing, saving as PDF and
// the return command (TGlimmer::OnReturn). Pages are laid out when the table becomes active.
class GlimmerView : public QWidget {
    Q_OBJECT
public:
    explicit GlimmerView(TGlimmer *glimmer, QWidget *parent = nullptr);
    ~GlimmerView() override;

    const GlimmerLayout *pageLayout() const { return m_layout.get(); }
    GlimmerPages *pages() const { return m_pages; }
    const GlimmerPageSetup &pageSetup() const { return m_setup; }

public slots:
    void relayout();
    void printerSetup();
    void print();
    void savePdf();
    void zoomIn();
    void zoomOut();
    void fitWidth();
    void fitPage();
    void actualSize();
    void setFacing(bool facing);
    void setOrientation(QPageLayout::Orientation orientation);
    void setMode(GlimmerPageSetup::Mode mode);

signals:
    void pagePainted(int page);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class ZoomMode { FitWidth, FitPage, Fixed };
    QAction *addAction(const QString &name, const QString &text, bool checkable = false);
    void applyZoom();
    void setupChanged(); // paper or column mode changed
    void updateActions();

    TGlimmer *m_glimmer;
    GlimmerPageSetup m_setup;
    std::unique_ptr<GlimmerLayout> m_layout;
    GlimmerPages *m_pages;
    class QToolBar *m_toolBar;
    QLabel *m_pageCount;
    ZoomMode m_zoomMode = ZoomMode::FitWidth;
};
