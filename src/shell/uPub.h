#pragma once

// The small routines that the windows of both programs share. Those that need no widget live
// in platform_core, where the widget-free code reaches them too, and are offered here as well.

#include "platform/CopyFileTo.h"
#include "platform/FileError.h"
#include "platform/os/RunProgram.h"
#include "platform/text/AmountFormat.h"
#include "platform/text/ChineseCollator.h"
#include "platform/text/CleanNumberText.h"
#include "platform/text/Gbk.h"
#include "platform/text/IndexOfText.h"
#include "platform/text/PadZeros.h"
#include "platform/text/Pinyin.h"
#include "platform/text/SqlText.h"

#include <QString>
#include <Qt>

class AlignGridSource;
class DBGridEh;
class QTreeWidgetItem;
class QWidget;

// Enter moves the focus to the next control once the key event is done; in a memo only
// Ctrl+Enter does, and on a button or in a string grid it does not move the focus.
void EnterToNextControl(QWidget *control, int key, Qt::KeyboardModifiers modifiers);

// Captions from the root down to `node`, each followed by a backslash ("行政部\车辆\");
// "" for no node. Formula tokens store this text, backslashes included.
QString TreeNodePath(const QTreeWidgetItem *node);

// Gives a dialog the key preview the routine above expects: Enter in any of its controls is
// handed to EnterToNextControl, and swallowed where it moves the focus (so it does not press
// the default button); on a focused push button Enter presses that button.
void InstallEnterToNextControl(QWidget *form);

// Writes what `grid` shows into a new workbook in the user's export folder and opens it: the
// title in A1, the shown columns' titles in row 2, then one row per record in the dataset's
// order, each value by its type. The dataset is left past its last row.
void GridToExcel(const QString &title, DBGridEh *grid);

// The same for a string table: its rows from 1 and its columns from 1 that have a width;
// "0.00" amounts become numbers. `caption` is the workbook's title. True when it was written.
bool ExportAlignGrid(const QString &title, const QString &caption, const AlignGridSource &grid);
