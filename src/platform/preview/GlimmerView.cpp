#include "platform/preview/GlimmerView.h"

#include "platform/preview/TGlimmer.h"

GlimmerView::GlimmerView(TGlimmer *glimmer, QWidget *parent) : QWidget(parent), m_glimmer(glimmer) {}

void GlimmerView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_glimmer && m_glimmer->pActive())
        emit pagePainted(0);
}
