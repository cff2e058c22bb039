/*
 * Shows a computed cross table as a stacked bar chart and a pie chart, side by side in a splitter.
 * setTable stores the table, its layout, its exact cells and its kind. rebuild derives
 * CustCountChartData through DeriveChartData at the depth chosen in the combo box, then replaces
 * every series and axis of both charts. The derived figures stay in m_data because the hover
 * handlers read them at hover time. savePicture grabs both views as one PNG, and print draws them
 * onto a single page.
 */
#include "allocation/CustCountCharts.h"

#include "platform/ProgramPrinter.h"
#include "platform/Prompts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QColor>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QStandardPaths>
#include <QFontMetrics>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

namespace {

// The chart view takes ownership of the chart. With animation off, each rebuild shows its final
// bars at once.
QChartView *newChartView(QWidget *parent)
{
    auto *chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto *view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(320, 280);
    return view;
}

// One colour per category, the same in the bars and in the pie.
QColor categoryColor(int category)
{
    static const QRgb palette[] = {0x4e79a7, 0xf28e2b, 0xe15759, 0x76b7b2, 0x59a14f, 0xedc948, 0xb07aa1,
                                   0xff9da7, 0x9c755f, 0xbab0ac, 0x1f3f6e, 0x8cd17d, 0xb6992d, 0x499894,
                                   0xd37295, 0x86bcb6, 0xa0cbe8, 0x6b6b6b, 0xd4a6c8, 0xf1ce63};
    // The index wraps around the palette, so category 23 gets the same colour as category 3. The
    // bars and the pie both pass the same category index c, so a category has one colour in both
    // charts.
    return QColor(palette[category % int(std::size(palette))]);
}

double amountOf(qint64 cents)
{
    // Chart values are in currency units: 123450 cents becomes 1234.5.
    return double(cents) / 100.0;
}

} // namespace

CustCountCharts::CustCountCharts(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CustCountCharts"));
    auto *label = new QLabel(QStringLiteral("层级："), this);
    cboDepth = new QComboBox(this);
    cboDepth->setObjectName(QStringLiteral("cboDepth"));
    cboDepth->addItem(QStringLiteral("顶级部门和类别"));
    cboDepth->addItem(QStringLiteral("下一级部门和类别"));
    label->setBuddy(cboDepth);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    btnSavePicture = new QPushButton(QStringLiteral("保存图片"), this);
    btnSavePicture->setObjectName(QStringLiteral("btnSavePicture"));
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_barView = newChartView(m_splitter);
    m_barView->setObjectName(QStringLiteral("BarChart"));
    m_pieView = newChartView(m_splitter);
    m_pieView->setObjectName(QStringLiteral("PieChart"));
    m_splitter->addWidget(m_barView);
    m_splitter->addWidget(m_pieView);
    // With stretch factors 3 and 2, the bar chart gets three fifths of any extra width.
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);

    auto *bar = new QHBoxLayout;
    bar->addWidget(label);
    bar->addWidget(cboDepth);
    bar->addWidget(m_hint, 1);
    bar->addWidget(btnSavePicture);
    bar->addWidget(btnPrint);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_splitter, 1);

    // Changing the depth re-derives the figures from the stored table; the database is not read
    // again.
    connect(cboDepth, &QComboBox::currentIndexChanged, this, &CustCountCharts::rebuild);
    connect(btnSavePicture, &QPushButton::clicked, this, &CustCountCharts::savePicture);
    connect(btnPrint, &QPushButton::clicked, this, &CustCountCharts::print);
    // The rebuild runs on empty members, so the charts exist before any setTable: no bar sets, a y
    // range of 0 to 1, and a pie titled as having no expenses.
    rebuild();
}

void CustCountCharts::setTable(const StringTable &table, const CountLayout &layout, bool allocation, bool includeSub,
                               const CountExactCells &exact)
{
    m_table = table;
    m_layout = layout;
    m_exact = exact;
    // Allocation wins over includeSub: with both set, the kind is Allocation.
    m_kind = allocation ? CountTableKind::Allocation
                        : (includeSub ? CountTableKind::BasicWithSub : CountTableKind::Basic);
    rebuild();
}

ChartDepth CustCountCharts::depth() const
{
    // Only index 1 means one level down; any other index, including -1, gives the top level.
    return cboDepth->currentIndex() == 1 ? ChartDepth::OneLevelDown : ChartDepth::TopLevel;
}

void CustCountCharts::setDepth(ChartDepth depth)
{
    // The combo box emits currentIndexChanged only when the index actually changes, so rebuild
    // runs only for a new depth.
    cboDepth->setCurrentIndex(depth == ChartDepth::OneLevelDown ? 1 : 0);
}

QChart *CustCountCharts::barChart() const
{
    return m_barView->chart();
}

QChart *CustCountCharts::pieChart() const
{
    return m_pieView->chart();
}

QString CustCountCharts::tableTitle() const
{
    switch (m_kind) {
    case CountTableKind::Allocation:
        return QStringLiteral("费用分摊明细");
    case CountTableKind::BasicWithSub:
        return QStringLiteral("基本费用统计（部门包含下级费用）");
    case CountTableKind::Basic:
        break;
    }
    return QStringLiteral("基本费用统计");
}

void CustCountCharts::rebuild()
{
    // The hover lambdas are created again on each rebuild and look up m_data through this. They
    // therefore always show the figures of the latest rebuild.
    m_data = DeriveChartData(m_table, m_layout, m_kind, depth(), &m_exact);
    const CustCountChartData &data = m_data;

    // Bars: one set per category that holds an amount anywhere, so the legend names only those.
    QChart *bars = barChart();
    // removeAllSeries deletes the old series, and with them their sets, slices and the connections
    // to them.
    bars->removeAllSeries();
    for (QAbstractAxis *axis : bars->axes()) {
        bars->removeAxis(axis);
        // removeAxis hands each axis back to the caller, so it is deleted here. Otherwise the old
        // axes would leak and build up over repeated rebuilds.
        delete axis;
    }
    auto *stacked = new QStackedBarSeries;
    for (int c = 0; c < data.categories.size(); ++c) {
        // A zero slice can still hide nonzero cells that cancel out. For example, +500 in one
        // department and -500 in another give a slice of 0, but both bars are still drawn.
        if (data.sliceCents(c) == 0) {
            bool any = false;
            for (int d = 0; d < data.departments.size() && !any; ++d)
                any = data.cents[d][c] != 0;
            if (!any)
                continue;
        }
        auto *set = new QBarSet(data.categories[c].name);
        set->setColor(categoryColor(c));
        set->setBorderColor(categoryColor(c));
        for (int d = 0; d < data.departments.size(); ++d)
            set->append(amountOf(data.cents[d][c]));
        // The hovered index is the department, because each set gets its values in department
        // order.
        connect(set, &QBarSet::hovered, this, [this, c](bool status, int index) {
            if (status)
                QToolTip::showText(QCursor::pos(), BarToolTip(m_data, index, c), m_barView);
            else
                QToolTip::hideText();
        });
        stacked->append(set);
    }
    bars->addSeries(stacked);
    QStringList names;
    for (const ChartGroup &group : data.departments)
        names << group.name;
    auto *x = new QBarCategoryAxis;
    x->append(names);
    // With more than ten departments, the names are tilted so they do not overlap.
    if (names.size() > 10)
        x->setLabelsAngle(-45);
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%.0f"));
    bars->addAxis(x, Qt::AlignBottom);
    bars->addAxis(y, Qt::AlignLeft);
    stacked->attachAxis(x);
    stacked->attachAxis(y);
    if (stacked->barSets().isEmpty())
        y->setRange(0, 1); // no range to round: the axis of an empty chart
    else
        y->applyNiceNumbers();
    // The total is rounded once from the exact parts, so it can differ from the sum of the rounded
    // cells shown.
    bars->setTitle(tableTitle() + QStringLiteral("：各部门费用（合计 ") + FormatCents(data.totalCents())
                   + QStringLiteral("）"));
    // Many categories leave no room for their names below the bars; the pie's legend names them
    // in the same colours.
    bars->legend()->setVisible(!stacked->barSets().isEmpty() && stacked->barSets().size() <= 8);

    // Pie: a slice cannot be negative or empty; the categories left out are named in the title.
    QChart *pie = pieChart();
    pie->removeAllSeries();
    auto *slices = new QPieSeries;
    QStringList left;
    qint64 shown = 0;
    // Only positive slices make up the denominator of each share, which is the same sum
    // SliceToolTip uses.
    for (int c = 0; c < data.categories.size(); ++c)
        shown += qMax<qint64>(0, data.sliceCents(c));
    for (int c = 0; c < data.categories.size(); ++c) {
        const qint64 cents = data.sliceCents(c);
        // A negative slice is named in the title, a zero slice is dropped without mention. Any
        // slice that reaches the division has cents > 0, so shown is at least cents and never zero
        // there.
        if (cents < 0)
            left << data.categories[c].name;
        if (cents <= 0)
            continue;
        QPieSlice *slice = slices->append(data.categories[c].name, amountOf(cents));
        const double share = double(cents) / double(shown);
        // For example, 2500 cents out of a shown 10000 gives the label "差旅费 25.0%".
        slice->setLabel(data.categories[c].name + QStringLiteral(" %1%").arg(QString::number(100.0 * share, 'f', 1)));
        slice->setColor(categoryColor(c));
        slice->setBorderColor(Qt::white);
        slice->setLabelVisible(false); // the legend names each slice with its share
        // The slice belongs to the series, and the series is deleted at the next rebuild. The
        // captured pointer therefore lives as long as the connection does.
        connect(slice, &QPieSlice::hovered, this, [this, slice, c](bool state) {
            slice->setExploded(state);
            if (state)
                QToolTip::showText(QCursor::pos(), SliceToolTip(m_data, c), m_pieView);
            else
                QToolTip::hideText();
        });
    }
    pie->addSeries(slices);
    QString pieTitle = tableTitle() + QStringLiteral("：费用类别构成");
    // When nothing positive exists, "（无费用）" replaces the list of negative categories, even if
    // there are some.
    if (shown == 0)
        pieTitle += QStringLiteral("（无费用）");
    else if (!left.isEmpty())
        pieTitle += QStringLiteral("（未含负数：") + left.join(QStringLiteral("、")) + QStringLiteral("）");
    pie->setTitle(pieTitle);
    // Beside the pie, wide enough for the longest name and share: the legend would otherwise
    // cut them short in a window of the usual size.
    pie->legend()->setAlignment(Qt::AlignRight);
    int widest = 0;
    // The width is measured in the legend's own font; the extra 40 is a margin beyond the longest
    // label.
    const QFontMetrics metrics(pie->legend()->font());
    for (QPieSlice *slice : slices->slices())
        widest = std::max(widest, metrics.horizontalAdvance(slice->label()));
    pie->legend()->setMinimumWidth(widest + 40);
    pie->legend()->setVisible(shown > 0);

    // These counts are of the groups kept after DeriveChartData dropped the own-level groups that
    // hold nothing.
    m_hint->setText(QStringLiteral("%1 个部门，%2 个费用类别").arg(data.departments.size()).arg(data.categories.size()));
}

QImage CustCountCharts::picture() const
{
    // The picture holds both views at their current size on screen.
    return m_splitter->grab().toImage();
}

bool CustCountCharts::printCharts(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The scenes drawn onto the page, not pictures of them: text and shapes stay sharp.
    const QRect page = painter.viewport();
    const int gap = page.height() / 40;
    const QRect upper(page.left(), page.top(), page.width(), (page.height() - gap) / 2);
    // For a viewport 4000 high, gap is 100. The upper rectangle covers 0 to 1949, and the lower
    // one starts at 2049 and is 1950 high. KeepAspectRatio can leave part of each half blank.
    const QRect lower(page.left(), upper.bottom() + gap, page.width(), page.bottom() - upper.bottom() - gap);
    m_barView->render(&painter, upper, m_barView->viewport()->rect(), Qt::KeepAspectRatio);
    m_pieView->render(&painter, lower, m_pieView->viewport()->rect(), Qt::KeepAspectRatio);
    // Drawing stays on the one page begun above; the result of end() reports whether the printing
    // completed.
    return painter.end();
}

void CustCountCharts::savePicture()
{
    FileDialogRequest request;
    request.title = QStringLiteral("保存图片");
    request.folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    request.fileName = tableTitle().section(u'（', 0, 0) + QStringLiteral("图表.png");
    request.filter = QStringLiteral("PNG 图片(*.png)");
    request.defaultSuffix = QStringLiteral("png");
    const QString path = Prompts::instance().saveFile(request);
    // An empty path means the user cancelled, so nothing is saved.
    if (path.isEmpty())
        return;
    if (!picture().save(path, "PNG"))
        Prompts::instance().message(QStringLiteral("保存图片失败：") + path);
}

void CustCountCharts::print()
{
    QPrintDialog dialog(&ProgramPrinter(), this);
    dialog.setWindowTitle(QStringLiteral("打印图表"));
    // These ranges are switched off because printCharts always draws exactly one page.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A false result covers both a painter that could not begin on the printer and an end() that
    // failed.
    if (!printCharts(ProgramPrinter()))
        Prompts::instance().message(QStringLiteral("打印失败：未能开始打印。"));
}
