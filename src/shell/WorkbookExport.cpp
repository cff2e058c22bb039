/*
 * Builds the export file's path and runs one export: it creates the folder, opens the writer, sets
 * up a progress dialog for long tables, runs the caller's write function, then finishes the
 * workbook or discards it on cancel. Each failure is shown with the native path and the system's
 * or writer's reason.
 */
#include "WorkbookExport.h"

#include "platform/Prompts.h"
#include "platform/os/Os.h"
#include "shell/ShellMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Far below the 255-byte limit, leaving room for the date, a " (n)" and the extension.
constexpr int kTitleBytes = 150;
// The dialog is repainted and events are processed only every 250 rows and at the last row, so a
// long export is not slowed by work on each row.
constexpr int kProgressStep = 250;

QString FileNameTitle(const QString &title)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    QString clean;
    clean.reserve(title.size());
    for (const QChar c : title)
        clean.append(c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c) ? QChar(u'_') : c);
    clean = clean.trimmed();
    while (clean.startsWith(u'.')) // a leading dot would hide the file
        clean.remove(0, 1);

    QString cut;
    int bytes = 0;
    for (int i = 0; i < clean.size(); ++i) {
        // A surrogate pair is measured and kept as one character, so the cut never splits it. A
        // Chinese character counts 3 bytes, so about 50 of them fit in 150.
        const int length = clean.at(i).isHighSurrogate() && i + 1 < clean.size() ? 2 : 1;
        const QString character = clean.mid(i, length);
        bytes += int(character.toUtf8().size());
        if (bytes > kTitleBytes)
            break;
        cut += character;
        i += length - 1;
    }
    return cut.trimmed();
}

void TellFailure(const QString &path, const QString &reason)
{
    Prompts::instance().message(kExportFailed + QDir::toNativeSeparators(path) + u'\n' + reason);
}

} // namespace

QString ExportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quoravel");
}

QString ExportFilePath(const QString &folder, const QString &title, const QDateTime &when)
{
    const QString clean = FileNameTitle(title);
    const QString stem = (clean.isEmpty() ? QString() : clean + u' ') + when.toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    QString path = folder + u'/' + stem + QStringLiteral(".xlsx");
    // A taken name is retried as " (2)", then " (3)" and so on, until a free name is found.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + u'/' + stem + QStringLiteral(" (%1).xlsx").arg(n);
    return path;
}

bool RunWorkbookExport(const QString &name, QWidget *parent, int rows,
                       const std::function<bool(WorkbookWriter &, const ExportProgress &)> &write)
{
    const QString folder = ExportFolder();
    const QString path = ExportFilePath(folder, name, QDateTime::currentDateTime());
    std::error_code error;
    // An existing folder is not an error; only a failure to create it stops the export, before any
    // file is written.
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
    if (error) {
        TellFailure(path, QString::fromLocal8Bit(error.message()));
        return false;
    }

    WorkbookWriter writer(path);
    if (!writer.ok()) {
        TellFailure(path, writer.errorString());
        return false;
    }

    std::unique_ptr<QProgressDialog> dialog;
    ExportProgress progress;
    if (rows > kExportProgressRows) {
        dialog = std::make_unique<QProgressDialog>(kExportProgress, kPlainCancelCaption, 0, rows, parent);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        // Captures the dialog by reference; the function is called only inside `write` below,
        // while the dialog still exists.
        progress = [&dialog](int done, int total) {
            if (done % kProgressStep != 0 && done != total)
                return true;
            dialog->setValue(done);
            QCoreApplication::processEvents();
            return !dialog->wasCanceled();
        };
    }

    const bool completed = write(writer, progress);
    // The dialog is destroyed before any message is shown, so the message does not appear beneath
    // it.
    dialog.reset();
    if (!completed) {
        writer.discard(); // cancelled: nothing is left behind
        return false;
    }
    if (!writer.finish()) {
        TellFailure(path, writer.errorString());
        return false;
    }
    // A workbook that no program opens still counts as written; the user is told where it lies.
    if (!Os::instance().openDocument(path))
        Prompts::instance().message(kNoSpreadsheetProgram + u'\n' + kWorkbookSavedAt + QDir::toNativeSeparators(path));
    return true;
}
