#pragma once

// The parts that the grid export and the table export share: where the workbook goes, what
// it is called, the progress of a long export and the messages at the end.

#include "platform/xlsx/WorkbookWriter.h"

#include <QDateTime>
#include <QString>

#include <functional>

class AlignGridSource;
class DBGridEh;
class QWidget;

inline const QString kNothingToExport = QStringLiteral("查询过程没有执行，没有数据库可以发送！");
inline const QString kNoSpreadsheetProgram = QStringLiteral("系统不能连接到Excel,请确认Excel是否安装！");
inline const QString kWorkbookSavedAt = QStringLiteral("文件已保存在：");
inline const QString kExportFailed = QStringLiteral("导出文件失败：");
inline const QString kExportProgress = QStringLiteral("正在导出……");

// Tables with more rows than this show a progress dialog with a cancel button.
constexpr int kExportProgressRows = 2000;

// Documents/Quoravel: the user's own export folder.
QString ExportFolder();
// "<title> yyyy-MM-dd HHmmss.xlsx" in `folder`: characters a file name cannot hold become
// "_", a long title is cut so the name stays far below 255 bytes, and a name that is taken
// gets " (2)", " (3)"... An empty title leaves the date and time alone.
QString ExportFilePath(const QString &folder, const QString &title, const QDateTime &when);

// Writes the grid's title, headings and rows (the dataset must be open); false when the
// progress answered "cancel". The dataset is left past its last row.
bool WriteGridWorkbook(WorkbookWriter &writer, const QString &title, DBGridEh *grid, const ExportProgress &progress);
// Writes a string table: rows from 1, the columns from 1 that have a width.
bool WriteAlignGridWorkbook(WorkbookWriter &writer, const QString &title, const QString &caption,
                            const AlignGridSource &grid, const ExportProgress &progress);

// One export as the user sees it: a new file in the export folder named after `name`, a
// progress dialog over `parent` when there are many rows, the workbook opened when written;
// every failure told. True when the workbook was written.
bool RunWorkbookExport(const QString &name, QWidget *parent, int rows,
                       const std::function<bool(WorkbookWriter &, const ExportProgress &)> &write);
