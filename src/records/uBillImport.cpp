/*
 * Drives a three-page import wizard. The file page reads the bytes, detects encoding and
 * separator, and parses CSV records. The mapping page assigns a file column to each expense field.
 * The check page runs ExpenseImport over the data rows and shows them through ImportRowsModel. The
 * wizard owns the records, mapping and rows; the pages reach them through the wizard and the model
 * by reference, so rereading a file clears the checked rows. Checking and storing run behind a
 * cancellable progress dialog, a database error is reported without closing the wizard, and Finish
 * stores only when no row has an error.
 */
#include "records/uBillImport.h"

#include "platform/Prompts.h"
#include "platform/db/DbError.h"
#include "platform/text/AmountFormat.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The previews show at most this many data rows below the heading.
constexpr int kPreviewRows = 10;
// Indexed by ImportField order, so entry f names the combo for ImportField(f); the count must
// match kImportFieldCount.
const char *const kFieldBoxNames[kImportFieldCount] = {"cmbDate",       "cmbDepart",   "cmbEmp",
                                                       "cmbCustType",   "cmbTotal",    "cmbContractNo",
                                                       "cmbProvider",   "cmbPayStyle", "cmbDesp"};
// Always item 0 of each mapping combo, so a combo index minus one is the file column and -1 means
// none.
const QString kNotImported = QStringLiteral("（不导入）");

// CRLF is replaced first so a Windows break becomes one mark; replacing '\n' alone would leave a
// stray '\r' before it.
QString oneLine(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("↵")).replace(u'\n', u'↵');
}

QTableWidget *previewGrid(QWidget *parent, const char *name)
{
    auto *grid = new QTableWidget(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The first records of the file, the heading as column titles; a line break in a field shows
// as "↵" so every record keeps one line.
void fillPreview(QTableWidget *grid, const QList<QStringList> &records)
{
    grid->clear();
    const QStringList headings = records.isEmpty() ? QStringList() : records.first();
    // Data rows shown are the records less the heading, capped at kPreviewRows: 25 records give 10
    // rows, 1 record gives 0, and no records give 0 through the max.
    const int rows = int(std::min<qsizetype>(kPreviewRows, std::max<qsizetype>(0, records.size() - 1)));
    int columns = int(headings.size());
    // A record may have more fields than the heading, so the column count follows the widest shown
    // record; titles past the heading stay blank.
    for (int r = 1; r <= rows; ++r)
        columns = std::max(columns, int(records.at(r).size()));
    grid->setColumnCount(columns);
    grid->setRowCount(rows);
    QStringList titles;
    for (int c = 0; c < columns; ++c)
        titles << (c < headings.size() ? headings.at(c) : QString());
    grid->setHorizontalHeaderLabels(titles);
    QStringList lines;
    for (int r = 1; r <= rows; ++r)
        lines << QString::number(r + 1);
    grid->setVerticalHeaderLabels(lines);
    for (int r = 1; r <= rows; ++r) {
        const QStringList &fields = records.at(r);
        for (int c = 0; c < fields.size(); ++c) {
            // A record shorter than the column count leaves its last cells without items.
            grid->setItem(r - 1, c, new QTableWidgetItem(oneLine(fields.at(c))));
        }
    }
    grid->resizeColumnsToContents();
}

// A checked row shows what will be stored: the day read, the names from the master data.
QString storedText(const ExpenseRecord &r, ImportField field)
{
    switch (field) {
    case ImportField::Date: return r.ocrDate.date().toString(QStringLiteral("yyyy-MM-dd"));
    case ImportField::Department: return r.departName;
    case ImportField::Employee: return r.empName;
    case ImportField::Category: return r.custName;
    case ImportField::Amount: return FormatAmount(r.total);
    case ImportField::ContractNo: return r.contractNo;
    case ImportField::Provider: return r.provider;
    case ImportField::PayStyle: return r.payStyle;
    // Only the remarks are flattened here; the other stored texts are shown as they are.
    case ImportField::Remarks: return oneLine(r.desp);
    }
    return QString();
}

QString statusText(const ImportRow &row)
{
    // An error outranks a duplicate, which outranks a limit warning, so each row shows only its
    // gravest state.
    if (row.hasError())
        return QStringLiteral("错误");
    if (row.duplicate)
        return QStringLiteral("重复");
    if (!row.warning.isEmpty())
        return QStringLiteral("警告");
    return QStringLiteral("可导入");
}

QString remarkText(const ImportRow &row)
{
    // A faulty row lists only its errors; any duplicate flag or warning it has is not shown.
    if (row.hasError())
        return row.errors.join(QStringLiteral("；"));
    QStringList notes;
    if (row.duplicate)
        notes << QStringLiteral("与已存的费用记录相同，勾选后才导入");
    if (!row.warning.isEmpty())
        notes << row.warning;
    return notes.join(QStringLiteral("；"));
}

// Runs long work behind a progress dialog that can cancel it.
class Progress {
public:
    // The range is 0 to 100, so the callback reports percent.
    Progress(QWidget *parent, const QString &label) : m_dialog(label, QStringLiteral("取消"), 0, 100, parent)
    {
        m_dialog.setWindowTitle(QStringLiteral("导入费用"));
        m_dialog.setWindowModality(Qt::WindowModal);
        // The dialog appears only when the work is expected to last over 200 ms, so short runs
        // show nothing.
        m_dialog.setMinimumDuration(200);
        // Keeps the dialog from resetting itself when the value reaches the maximum of 100.
        m_dialog.setAutoReset(false);
    }
    ImportProgress callback()
    {
        return [this](qsizetype done, qsizetype total) {
            // Example: 300 rows done of 1200 gives 25. A zero total shows 100 instead of dividing
            // by zero.
            m_dialog.setValue(total > 0 ? int(done * 100 / total) : 100);
            // The dialog is modal over the wizard, so only its cancel button takes input.
            QApplication::processEvents();
            // False stops the caller's loop, which is how the cancel button reaches checkRows and
            // store.
            return !m_dialog.wasCanceled();
        };
    }

private:
    QProgressDialog m_dialog;
};

} // namespace

// ---- rows model ----

ImportRowsModel::ImportRowsModel(std::vector<ImportRow> &rows, const ImportMapping &mapping, QObject *parent)
    : QAbstractTableModel(parent), m_rows(rows), m_mapping(mapping)
{
}

// Rebuilds m_shown, the indexes into the wizard's rows that the view lists; with onlyProblems,
// only rows with an error, a duplicate flag or a warning. The view sees m_rows only through
// m_shown, so this must run after the rows are refilled.
void ImportRowsModel::reset(bool onlyProblems)
{
    beginResetModel();
    m_shown.clear();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const ImportRow &row = m_rows[i];
        if (!onlyProblems || row.hasError() || row.duplicate || !row.warning.isEmpty())
            m_shown.push_back(int(i));
    }
    endResetModel();
}

int ImportRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

int ImportRowsModel::columnCount(const QModelIndex &parent) const
{
    // Three leading columns (record number, status, reasons), then one per ImportField, so column
    // c shows field c - 3.
    return parent.isValid() ? 0 : kImportFieldCount + 3;
}

QVariant ImportRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == 0)
        return QStringLiteral("行号");
    if (section == 1)
        return QStringLiteral("状态");
    if (section == 2)
        return QStringLiteral("说明");
    return ImportFieldCaption(ImportField(section - 3));
}

QVariant ImportRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_shown.size()))
        return {};
    // The view row is mapped through m_shown to the row in the wizard's vector.
    const ImportRow &row = m_rows[size_t(m_shown[size_t(index.row())])];
    const int column = index.column();
    if (role == Qt::DisplayRole) {
        if (column == 0)
            return row.line;
        if (column == 1)
            return statusText(row);
        if (column == 2)
            return remarkText(row);
        const auto field = ImportField(column - 3);
        // A row without errors shows what would be stored; a faulty row shows the text read from
        // its mapped column, so the user sees what to correct in the file.
        if (!row.hasError())
            return storedText(row.record, field);
        const int source = m_mapping[size_t(field)];
        // An unmapped field (-1) or a record shorter than the mapped column shows blank.
        return source >= 0 && source < row.fields.size() ? oneLine(row.fields.at(source)) : QString();
    }
    if (role == Qt::ToolTipRole && column == 2)
        return remarkText(row);
    // Only an error-free duplicate gets a check box, in the status column, and its state is the
    // included flag.
    if (role == Qt::CheckStateRole && column == 1 && row.duplicate && !row.hasError())
        return row.included ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::BackgroundRole) {
        // The colours follow statusText's order: error, then duplicate, then warning.
        if (row.hasError())
            return QBrush(QColor(0xFF, 0xE0, 0xE0));
        if (row.duplicate)
            return QBrush(QColor(0xFF, 0xF4, 0xC0));
        if (!row.warning.isEmpty())
            return QBrush(QColor(0xFF, 0xFB, 0xE6));
    }
    return {};
}

Qt::ItemFlags ImportRowsModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Checkability mirrors the CheckStateRole condition in data(), so setData can rely on flags()
    // to refuse every other cell.
    if (index.isValid() && index.column() == 1) {
        const ImportRow &row = m_rows[size_t(m_shown[size_t(index.row())])];
        if (row.duplicate && !row.hasError())
            f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

bool ImportRowsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // The check state arrives as an int; anything but Checked leaves the duplicate out.
    m_rows[size_t(m_shown[size_t(index.row())])].included = value.toInt() == Qt::Checked;
    emit dataChanged(index, index.siblingAtColumn(columnCount() - 1));
    // The check page listens to this to recount its summary and recheck completeness, both of
    // which depend on included.
    emit inclusionChanged();
    return true;
}

// ---- pages ----

ImportFilePage::ImportFilePage(TfrmBillImport *wizard) : QWizardPage(wizard), m_wizard(wizard)
{
    setObjectName(QStringLiteral("pageFile"));
    setTitle(QStringLiteral("选择文件"));
    setSubTitle(QStringLiteral("选择电子表格另存的CSV文件；编码和分隔符已自动识别，如显示不对可以更改。"));
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(QStringLiteral("EditFile"));
    // The path changes only through LoadFile, so the shown path is always the one last loaded.
    EditFile->setReadOnly(true);
    sbFile = new QToolButton(this);
    sbFile->setObjectName(QStringLiteral("sbFile"));
    sbFile->setText(QStringLiteral("浏览..."));
    cmbEncoding = new QComboBox(this);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    // Each item carries its CsvEncoding as int data; LoadFile selects by it through findData, and
    // ReadRecords reads it back.
    cmbEncoding->addItem(QStringLiteral("UTF-8"), int(CsvEncoding::Utf8));
    cmbEncoding->addItem(QStringLiteral("UTF-8（带BOM）"), int(CsvEncoding::Utf8Bom));
    cmbEncoding->addItem(QStringLiteral("GBK"), int(CsvEncoding::Gbk));
    cmbSeparator = new QComboBox(this);
    cmbSeparator->setObjectName(QStringLiteral("cmbSeparator"));
    // The separator is the item's QChar data, which ReadRecords passes to ParseCsv.
    cmbSeparator->addItem(QStringLiteral("逗号"), QChar(u','));
    cmbSeparator->addItem(QStringLiteral("分号"), QChar(u';'));
    cmbSeparator->addItem(QStringLiteral("制表符"), QChar(u'\t'));
    gridPreview = previewGrid(this, "gridPreview");
    lblFileState = new QLabel(this);
    lblFileState->setObjectName(QStringLiteral("lblFileState"));
    lblFileState->setWordWrap(true);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件"), this));
    fileRow->addWidget(EditFile, 1);
    fileRow->addWidget(sbFile);
    auto *formatRow = new QHBoxLayout;
    formatRow->addWidget(new QLabel(QStringLiteral("编码"), this));
    formatRow->addWidget(cmbEncoding);
    formatRow->addSpacing(16);
    formatRow->addWidget(new QLabel(QStringLiteral("分隔符"), this));
    formatRow->addWidget(cmbSeparator);
    formatRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(formatRow);
    layout->addWidget(new QLabel(QStringLiteral("文件的前几行（第一行为标题）："), this));
    layout->addWidget(gridPreview, 1);
    layout->addWidget(lblFileState);

    connect(sbFile, &QToolButton::clicked, wizard, &TfrmBillImport::sbFileClick);
    // activated fires only on a user's choice, so LoadFile's own setCurrentIndex calls do not
    // reparse. A new choice reparses the bytes already read without reopening the file.
    auto reread = [wizard] { wizard->ReadRecords(); };
    connect(cmbEncoding, &QComboBox::activated, this, reread);
    connect(cmbSeparator, &QComboBox::activated, this, reread);
}

bool ImportFilePage::isComplete() const
{
    // Next needs a file without a read error that has a heading and at least one data record.
    return m_wizard->m_fileError.isEmpty() && m_wizard->records().size() >= 2;
}

ImportMappingPage::ImportMappingPage(TfrmBillImport *wizard) : QWizardPage(wizard), m_wizard(wizard)
{
    setObjectName(QStringLiteral("pageMapping"));
    setTitle(QStringLiteral("对应列"));
    setSubTitle(QStringLiteral("为费用的每一项选择文件中的列；已按标题自动对应，带 * 的为必填项。"
                               "部门、职员和费用类别可以是代码，也可以是名称。"));
    auto *form = new QGridLayout;
    for (int f = 0; f < kImportFieldCount; ++f) {
        auto *combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(kFieldBoxNames[f]));
        combo->setMinimumWidth(150);
        cmbFields[size_t(f)] = combo;
        const ImportField field = ImportField(f);
        // Required fields get a trailing " *", which isComplete enforces.
        auto *label = new QLabel(ImportFieldCaption(field) + (ImportFieldRequired(field) ? QStringLiteral(" *") : QString()), this);
        label->setBuddy(combo);
        // Five rows per column pair: fields 0 to 4 on the left, 5 to 8 on the right. For example,
        // field 7 goes to row 2, grid columns 2 and 3.
        const int row = f % 5, column = (f / 5) * 2;
        form->addWidget(label, row, column);
        form->addWidget(combo, row, column + 1);
        connect(combo, &QComboBox::currentIndexChanged, this, [this, f](int index) {
            // Index 0 is the not-imported item, so index - 1 is the column, or -1 for none.
            m_wizard->mapping()[size_t(f)] = index - 1;
            emit completeChanged();
        });
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    form->setColumnMinimumWidth(2, 60);
    gridPreview = previewGrid(this, "gridMappingPreview");
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(gridPreview, 1);
}

void ImportMappingPage::initializePage()
{
    const QStringList headings = m_wizard->headings();
    fillPreview(gridPreview, m_wizard->records());
    // The preview is refreshed on every visit, but the combos are refilled only when the headings
    // differ from those last seen.
    if (headings == m_headings)
        return; // the user's choices for this file stay
    m_headings = headings;
    const ImportMapping proposed = ProposeImportMapping(headings);
    for (int f = 0; f < kImportFieldCount; ++f) {
        QComboBox *combo = cmbFields[size_t(f)];
        // Signals are blocked while the combo is refilled, so the lambda does not write a passing
        // index into the mapping; the mapping is set directly below instead.
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(kNotImported);
        for (int c = 0; c < headings.size(); ++c)
            combo->addItem(QStringLiteral("第%1列：%2").arg(c + 1).arg(headings.at(c)));
        // A proposed -1 selects index 0, the not-imported item.
        combo->setCurrentIndex(proposed[size_t(f)] + 1);
        m_wizard->mapping()[size_t(f)] = proposed[size_t(f)];
    }
    // Emitted by hand because the blocked combos sent no change of their own.
    emit completeChanged();
}

bool ImportMappingPage::isComplete() const
{
    for (int f = 0; f < kImportFieldCount; ++f) {
        // Index 0 (not imported) or -1 (an empty combo) leaves a required field unmapped.
        if (ImportFieldRequired(ImportField(f)) && cmbFields[size_t(f)]->currentIndex() <= 0)
            return false;
    }
    return true;
}

ImportCheckPage::ImportCheckPage(TfrmBillImport *wizard) : QWizardPage(wizard), m_wizard(wizard)
{
    setObjectName(QStringLiteral("pageCheck"));
    setTitle(QStringLiteral("检查并导入"));
    setSubTitle(QStringLiteral("每一行都已按基本信息检查。有错误的行要先在文件中改正；与已存记录相同的行勾选后才导入。"));
    setFinalPage(true);
    lblSummary = new QLabel(this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);
    chkProblems = new QCheckBox(QStringLiteral("只显示有问题的行"), this);
    chkProblems->setObjectName(QStringLiteral("chkProblems"));
    cmdExportErrors = new QPushButton(QStringLiteral("导出错误行..."), this);
    cmdExportErrors->setObjectName(QStringLiteral("cmdExportErrors"));
    gridRows = new QTableView(this);
    gridRows->setObjectName(QStringLiteral("gridRows"));
    gridRows->setModel(wizard->rowsModel);
    gridRows->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridRows->verticalHeader()->setDefaultSectionSize(22);
    gridRows->verticalHeader()->hide();
    auto *tools = new QHBoxLayout;
    tools->addWidget(chkProblems);
    tools->addStretch();
    tools->addWidget(cmdExportErrors);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSummary);
    layout->addLayout(tools);
    layout->addWidget(gridRows, 1);

    // The checkbox's bool is passed straight to reset as onlyProblems.
    connect(chkProblems, &QCheckBox::toggled, wizard->rowsModel, &ImportRowsModel::reset);
    connect(cmdExportErrors, &QPushButton::clicked, wizard, &TfrmBillImport::cmdExportErrorsClick);
    connect(wizard->rowsModel, &ImportRowsModel::inclusionChanged, this, [this] {
        showSummary();
        emit completeChanged();
    });
}

void ImportCheckPage::initializePage()
{
    // Rows and master data are read again on every entry to this page, so a changed file or
    // mapping takes effect.
    m_wizard->CheckRows();
    const bool problems = std::any_of(m_wizard->rows().begin(), m_wizard->rows().end(),
                                      [](const ImportRow &r) { return r.hasError(); });
    // With any faulty row the grid opens filtered to problem rows. setChecked emits toggled only
    // on a change, so reset is called explicitly below.
    chkProblems->setChecked(problems);
    m_wizard->rowsModel->reset(chkProblems->isChecked());
    gridRows->resizeColumnsToContents();
    // The reasons may be long: their column is wide and the whole text is in the tooltip.
    for (int c = 0; c < gridRows->model()->columnCount(); ++c)
        gridRows->setColumnWidth(c, std::min(gridRows->columnWidth(c), c == 2 ? 340 : 160));
    // Keeps the status column wide enough for its text beside the check box.
    gridRows->setColumnWidth(1, std::max(gridRows->columnWidth(1), 76));
    showSummary();
}

void ImportCheckPage::showSummary()
{
    // Duplicates, ticks and warnings count only rows without errors, as the grid shows them only
    // for such rows.
    qsizetype errors = 0, duplicates = 0, ticked = 0, warnings = 0, storing = 0;
    for (const ImportRow &row : m_wizard->rows()) {
        errors += row.hasError();
        duplicates += !row.hasError() && row.duplicate;
        ticked += !row.hasError() && row.duplicate && row.included;
        warnings += !row.hasError() && !row.warning.isEmpty();
        // willStore counts error-free rows that are not duplicates plus the ticked duplicates.
        storing += row.willStore();
    }
    QString text = QStringLiteral("共%1行：有错误%2行，与已存记录相同%3行（已勾选%4行），超过职员费用额度%5行。")
                       .arg(m_wizard->rows().size())
                       .arg(errors)
                       .arg(duplicates)
                       .arg(ticked)
                       .arg(warnings);
    if (errors > 0)
        text += QStringLiteral("\n有错误的行时不能导入：请导出错误行，在文件中改正后重新导入。");
    else
        text += QStringLiteral("\n点击“导入”将保存%1条费用记录。").arg(storing);
    lblSummary->setText(text);
    // Export is offered only while some row has an error, since it writes the faulty rows.
    cmdExportErrors->setEnabled(errors > 0);
}

bool ImportCheckPage::isComplete() const
{
    const auto &rows = m_wizard->rows();
    // Finishing needs no faulty row and at least one row to store, so a file whose rows are all
    // unticked duplicates cannot finish.
    return std::none_of(rows.begin(), rows.end(), [](const ImportRow &r) { return r.hasError(); })
        && std::any_of(rows.begin(), rows.end(), [](const ImportRow &r) { return r.willStore(); });
}

bool ImportCheckPage::validatePage()
{
    // Storing happens on Finish; false after a failure keeps the wizard open on this page.
    return m_wizard->ImportRows();
}

// ---- wizard ----

TfrmBillImport::TfrmBillImport(QWidget *parent)
    : QWizard(parent), m_import(DM->ADOConnection1)
{
    setObjectName(QStringLiteral("frmBillImport"));
    setWindowTitle(QStringLiteral("导入费用"));
    setWizardStyle(QWizard::ModernStyle);
    // Back stays on the check page so the file or mapping can be changed after a check.
    setOption(QWizard::NoBackButtonOnLastPage, false);
    setButtonText(QWizard::NextButton, QStringLiteral("下一步(&N) >"));
    setButtonText(QWizard::BackButton, QStringLiteral("< 上一步(&B)"));
    setButtonText(QWizard::FinishButton, QStringLiteral("导入(&I)"));
    setButtonText(QWizard::CancelButton, QStringLiteral("取消"));
    resize(860, 600);
    // The time is taken once, when the wizard opens, with milliseconds dropped, and every stored
    // row gets it.
    const QTime now = QTime::currentTime();
    m_createdTime = QTime(now.hour(), now.minute(), now.second());
    // Every field starts unmapped until the mapping page proposes columns.
    m_mapping.fill(-1);
    // The model holds references to m_rows and m_mapping and must exist before the check page,
    // whose constructor sets it on its grid.
    rowsModel = new ImportRowsModel(m_rows, m_mapping, this);
    filePage = new ImportFilePage(this);
    mappingPage = new ImportMappingPage(this);
    checkPage = new ImportCheckPage(this);
    addPage(filePage);
    addPage(mappingPage);
    addPage(checkPage);
}

bool TfrmBillImport::LoadFile(const QString &path)
{
    // The path is shown even if reading fails, and everything from the previous file is cleared
    // first.
    filePage->EditFile->setText(path);
    m_bytes.clear();
    m_records.clear();
    m_fileError.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        m_fileError = QStringLiteral("不能读取文件：") + QFileInfo(path).fileName();
    else
        m_bytes = file.readAll();
    // The checks run in order and keep the first failure: unreadable, then empty, then not text.
    if (m_fileError.isEmpty() && m_bytes.isEmpty())
        m_fileError = QStringLiteral("文件是空的，没有可导入的费用记录。");
    if (m_fileError.isEmpty() && LooksBinary(m_bytes))
        m_fileError = QStringLiteral("所选文件不是文本（CSV）文件，不能导入。请在电子表格中另存为“CSV”格式后再选择。");
    if (m_fileError.isEmpty()) {
        // The detected format is put into the combos, and ReadRecords reads it back from them, so
        // detection and a later choice by the user follow one path.
        const CsvFormat format = DetectCsvFormat(m_bytes);
        filePage->cmbEncoding->setCurrentIndex(filePage->cmbEncoding->findData(int(format.encoding)));
        filePage->cmbSeparator->setCurrentIndex(filePage->cmbSeparator->findData(format.separator));
    }
    // Called in every case, so a failure also clears the preview and shows its reason.
    ReadRecords();
    return m_fileError.isEmpty() && m_records.size() >= 2;
}

void TfrmBillImport::ReadRecords()
{
    m_records.clear();
    m_rows.clear();
    // A file error becomes the shown state and nothing is parsed.
    QString state = m_fileError;
    if (state.isEmpty() && !m_bytes.isEmpty()) {
        const auto encoding = CsvEncoding(filePage->cmbEncoding->currentData().toInt());
        const QChar separator = filePage->cmbSeparator->currentData().toChar();
        m_records = ParseCsv(DecodeCsv(m_bytes, encoding), separator);
        // The counts leave out the heading: 11 records report 10.
        if (m_records.isEmpty())
            state = QStringLiteral("文件中没有内容，没有可导入的费用记录。");
        else if (m_records.size() == 1)
            state = QStringLiteral("文件只有标题行，没有可导入的费用记录。");
        else
            state = QStringLiteral("共%1行费用记录（不含标题行）。").arg(m_records.size() - 1);
    }
    filePage->lblFileState->setText(state);
    fillPreview(filePage->gridPreview, m_records);
    // The page's completeness depends on m_fileError and m_records, both just set.
    emit filePage->completeChanged();
}

bool TfrmBillImport::CheckRows()
{
    m_rows.clear();
    try {
        // The dialog lives for this block and closes when it ends, whether by return or by
        // exception.
        Progress progress(this, QStringLiteral("正在检查..."));
        m_import.loadMasterData();
        // Drops the heading record, so the data starts with record 2.
        const QList<QStringList> data = m_records.mid(1);
        m_rows = m_import.checkRows(data, m_mapping, m_createdTime, progress.callback());
        // Checking that yields no rows from non-empty data stops here, before the duplicate
        // search.
        if (m_rows.empty() && !data.isEmpty())
            return false; // cancelled
        m_import.markDuplicates(m_rows);
    } catch (const db::DbError &e) {
        // After a database error no partial check is kept, so the check page lists nothing and
        // cannot finish.
        m_rows.clear();
        Prompts::instance().message(db::FailureWithReason(QStringLiteral("读取数据出现错误。"), e));
        return false;
    }
    return true;
}

bool TfrmBillImport::ImportRows()
{
    try {
        Progress progress(this, QStringLiteral("正在导入..."));
        // store works in one transaction, so a caught error means nothing was saved, as the
        // message says.
        m_imported = m_import.store(m_rows, progress.callback());
    } catch (const db::DbError &e) {
        Prompts::instance().message(db::FailureWithReason(QStringLiteral("导入失败，没有保存任何费用记录。"), e));
        return false;
    }
    Prompts::instance().information(QStringLiteral("已导入%1条费用记录。").arg(m_imported));
    return true;
}

bool TfrmBillImport::ExportErrors(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // With the byte order mark a spreadsheet opens the Chinese texts correctly.
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + FaultyRowsCsv(headings(), m_rows).toUtf8();
    // A short write counts as a failure, like a file that cannot be opened.
    return file.write(bytes) == bytes.size();
}

void TfrmBillImport::sbFileClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("选择要导入的文件");
    request.filter = QStringLiteral("CSV文件(*.csv);;文本文件(*.txt);;所有文件(*)");
    const QString path = Prompts::instance().openFile(request);
    // A cancelled dialog returns an empty path and leaves the loaded file as it is.
    if (!path.isEmpty())
        LoadFile(path);
}

void TfrmBillImport::cmdExportErrorsClick()
{
    FileDialogRequest request;
    request.title = QStringLiteral("导出错误行");
    request.filter = QStringLiteral("CSV文件(*.csv)");
    request.defaultSuffix = QStringLiteral("csv");
    // The suggested name is the source file's name up to its last dot, plus a suffix.
    const QString source = QFileInfo(filePage->EditFile->text()).completeBaseName();
    request.fileName = source + QStringLiteral("-错误行.csv");
    const QString path = Prompts::instance().saveFile(request);
    if (path.isEmpty())
        return;
    if (!ExportErrors(path))
        Prompts::instance().message(QStringLiteral("不能写入文件：") + path);
}

bool OpenBillImport(QWidget *parent)
{
    TfrmBillImport wizard(parent);
    // True only when the wizard was finished and stored at least one row; closing it with Cancel
    // gives false.
    return wizard.exec() == QDialog::Accepted && wizard.importedCount() > 0;
}
