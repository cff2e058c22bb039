#pragma once

#include <QWidget>

class TGlimmer;

// Placeholder of the page view: a plain widget that reports its first paint once the table
// description is active.
class GlimmerView : public QWidget {
    Q_OBJECT
public:
    explicit GlimmerView(TGlimmer *glimmer, QWidget *parent = nullptr);

signals:
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TGlimmer *m_glimmer;
};
