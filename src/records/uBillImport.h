#pragma once

#include "records/CsvFile.h"
#include "records/ExpenseImport.h"

#include <QAbstractTableModel>
#include <QTime>
#include <QWizard>
#include <QWizardPage>

#include <array>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QToolButton;

// The checked rows of an import, all or only those with something to say about them; the
// status column ticks a duplicate in or out.
class ImportRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ImportRowsModel(std::vector<ImportRow> &rows, const ImportMapping &mapping, QObject *parent = nullptr);

    void reset(bool onlyProblems);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void inclusionChanged();

private:
    std::vector<ImportRow> &m_rows;
    const ImportMapping &m_mapping;
    std::vector<int> m_shown;
};

class TfrmBillImport;

class ImportFilePage : public QWizardPage {
    Q_OBJECT
public:
    explicit ImportFilePage(TfrmBillImport *wizard);
    bool isComplete() const override;

    QLineEdit *EditFile;
    QToolButton *sbFile;
    QComboBox *cmbEncoding;
    QComboBox *cmbSeparator;
    QTableWidget *gridPreview;
    QLabel *lblFileState;

private:
    TfrmBillImport *m_wizard;
};

class ImportMappingPage : public QWizardPage {
    Q_OBJECT
public:
    explicit ImportMappingPage(TfrmBillImport *wizard);
    void initializePage() override;
    bool isComplete() const override;

    std::array<QComboBox *, kImportFieldCount> cmbFields{};
    QTableWidget *gridPreview;

private:
    TfrmBillImport *m_wizard;
    QStringList m_headings; // of the file the combos were filled for
};

class ImportCheckPage : public QWizardPage {
    Q_OBJECT
public:
    explicit ImportCheckPage(TfrmBillImport *wizard);
    void initializePage() override;
    bool isComplete() const override;
    bool validatePage() override;

    QLabel *lblSummary;
    QCheckBox *chkProblems;
    QTableView *gridRows;
    QPushButton *cmdExportErrors;

    void showSummary();

private:
    TfrmBillImport *m_wizard;
};

// The wizard that brings expenses in from a CSV file: the file with its encoding and
// separator, the columns for the fields, and the checked rows, stored in one transaction.
class TfrmBillImport : public QWizard {
    Q_OBJECT
public:
    explicit TfrmBillImport(QWidget *parent = nullptr);

    // Reads the file and proposes its encoding and separator; false (with the reason in the
    // first page) for a file that cannot be imported.
    bool LoadFile(const QString &path);
    // Reads the file's text again with the encoding and separator now chosen.
    void ReadRecords();
    // Checks the rows against the master data and the stored expenses; false when cancelled
    // or the database failed.
    bool CheckRows();
    // Stores the rows; false (nothing stored) when the database refused any.
    bool ImportRows();
    // Writes the faulty rows to `path` as CSV for a spreadsheet.
    bool ExportErrors(const QString &path) const;

    QStringList headings() const { return m_records.isEmpty() ? QStringList() : m_records.first(); }
    const QList<QStringList> &records() const { return m_records; }
    std::vector<ImportRow> &rows() { return m_rows; }
    ImportMapping &mapping() { return m_mapping; }
    qsizetype importedCount() const { return m_imported; }

    ImportFilePage *filePage;
    ImportMappingPage *mappingPage;
    ImportCheckPage *checkPage;
    ImportRowsModel *rowsModel;

public slots:
    void sbFileClick();
    void cmdExportErrorsClick();

private:
    QByteArray m_bytes;
    QString m_fileError;
    QList<QStringList> m_records; // the heading first
    ImportMapping m_mapping{};
    std::vector<ImportRow> m_rows;
    ExpenseImport m_import;
    QTime m_createdTime;
    qsizetype m_imported = 0;
    friend class ImportFilePage;
};

// Opens the import wizard; true when expenses were stored, so the caller reloads its list.
bool OpenBillImport(QWidget *parent = nullptr);
