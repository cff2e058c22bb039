/*
 * Shows the programs' message boxes, questions, text input and file dialogs as Qt dialogs placed
 * over the active modal widget or window. Message boxes and the input box widen their label or
 * edit field from font metrics so lines and titles show whole. File dialogs always use Qt's own
 * widget dialog in detail view, with a proxy model that rewrites the modified-date column. A
 * cancelled file dialog gives an empty string; a cancelled input box gives back its initial text.
 */
#include "platform/QtPrompts.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace {

// A box raised while a modal dialog is open is parented to that dialog so it stacks above it; with
// no active window this returns nullptr and the box becomes a top-level window.
QWidget *dialogParent()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The file dialog's model shows modification times in the system's locale, which is English on
// most machines; this shows them the way the rest of the program writes dates.
class LocalDatesProxy final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display text of the date column is replaced; sorting, other roles and other columns
    // still come from the file system model.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole && index.column() == kDateColumn) {
            if (auto *files = qobject_cast<QFileSystemModel *>(sourceModel())) {
                const QDateTime time = files->lastModified(mapToSource(index));
                if (time.isValid())
                    return QLocale().toString(time, QStringLiteral("yyyy-MM-dd HH:mm"));
            }
        }
        return QIdentityProxyModel::data(index, role);
    }

    // Column 3 of QFileSystemModel is its modified-date column, after name, size and type.
    static constexpr int kDateColumn = 3;
};

// Wide enough that names, sizes, kinds and dates show whole.
void sizeFileDialog(QFileDialog &dialog)
{
    // The dialog only grows: at least 66 CJK glyphs wide and 28 text lines high, keeping any
    // larger size it already has.
    const QFontMetrics metrics(dialog.font());
    dialog.resize(std::max(dialog.width(), metrics.horizontalAdvance(QString(66, u'中'))),
                  std::max(dialog.height(), metrics.height() * 28));
    // The "treeView" child exists only in Qt's widget dialog, which is why runFileDialog turns off
    // the native dialog before calling this.
    if (auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = details->header();
        header->resizeSection(0, metrics.horizontalAdvance(QString(28, u'中')));
        header->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("1023.99 KiB")) + 16);
        header->resizeSection(2, metrics.horizontalAdvance(QString(8, u'中')));
        header->resizeSection(LocalDatesProxy::kDateColumn, metrics.horizontalAdvance(QStringLiteral("2026-12-31 23:59")) + 24);
    }
}

// The options are set before sizing and selecting: the proxy model and the detail tree take effect
// only in the non-native dialog.
QString runFileDialog(const FileDialogRequest &request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(dialogParent(), request.title, request.folder, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setProxyModel(new LocalDatesProxy(&dialog));
    sizeFileDialog(dialog);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(QFileInfo(request.fileName).isAbsolute() ? request.fileName
                                                                : QDir(request.folder).filePath(request.fileName));
    // Cancelling, or accepting with nothing selected, returns an empty string, which callers read
    // as "cancelled".
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

// The window title must fit in the title bar beside its buttons.
int titleBarWidth(const QWidget &window, const QString &title)
{
    // Worked example: a title 200 px wide needs 200 * 5 / 4 + 120 = 370 px.
    return QFontMetrics(window.font()).horizontalAdvance(title) * 5 / 4 + 120;
}

// Shows a box whose lines are not wrapped unless they are very long: the program's messages
// are written line by line and read badly when the box breaks them elsewhere.
int showBox(QMessageBox::Icon icon, const QString &text, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // A carriage return alone is a line break in the program's messages.
    QString shown = text;
    // The "\r\n" pairs are replaced first; otherwise each would become two line breaks.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    QMessageBox box(icon, QApplication::applicationDisplayName(), shown, buttons, dialogParent());
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // "qt_msgbox_label" is the object name Qt gives the text label of a QMessageBox; when no such
    // label is found the box keeps Qt's own sizing.
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        int widest = 0;
        for (const QString &line : shown.split(u'\n'))
            widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
        const int iconWidth = box.iconPixmap().isNull() ? 0 : box.iconPixmap().width() + 16;
        label->setMinimumWidth(std::max(std::min(widest + 8, 720), titleBarWidth(box, box.windowTitle()) - iconWidth - 40));
    }
    return box.exec();
}

} // namespace

void QtPrompts::message(const QString &text)
{
    showBox(QMessageBox::NoIcon, text, QMessageBox::Ok);
}

void QtPrompts::information(const QString &text)
{
    showBox(QMessageBox::Information, text, QMessageBox::Ok);
}

void QtPrompts::warning(const QString &text)
{
    showBox(QMessageBox::Warning, text, QMessageBox::Ok);
}

bool QtPrompts::confirm(const QString &text)
{
    // Yes is the default button, and any result other than No counts as Yes.
    return showBox(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::No;
}

bool QtPrompts::confirmDelete(const QString &text)
{
    // Only an explicit Yes deletes; No is the default button, so Enter or closing the box keeps
    // the data.
    return showBox(QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool QtPrompts::question(const QString &text)
{
    return showBox(QMessageBox::Information, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

QString QtPrompts::input(const QString &title, const QString &prompt, const QString &initial)
{
    QInputDialog dialog(dialogParent());
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(initial);
    // Names run to 15 Chinese characters; the prompt and the title show whole as well.
    const QFontMetrics metrics(dialog.font());
    // Example: if the prompt is wider than 15 CJK glyphs plus 24 px, the edit is made as wide as
    // the prompt plus 8 px.
    const int width = std::max({metrics.horizontalAdvance(QString(15, u'中')) + 24, metrics.horizontalAdvance(prompt) + 8,
                                titleBarWidth(dialog, title) - 24});
    if (auto *edit = dialog.findChild<QLineEdit *>())
        edit->setMinimumWidth(width);
    // A cancelled box gives back the unchanged initial text, so callers cannot tell cancelling
    // apart from accepting it unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return initial;
    return dialog.textValue();
}

QString QtPrompts::saveFile(const FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptSave);
}

QString QtPrompts::openFile(const FileDialogRequest &request)
{
    return runFileDialog(request, QFileDialog::AcceptOpen);
}
