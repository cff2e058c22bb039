#pragma once

class QPrinter;
class QString;
class QWidget;

// The printer chosen in the printer setup; the print preview prints to it.
QPrinter &ProgramPrinter();

// The printer setup: chooses the printer and its settings for ProgramPrinter() and prints
// nothing; its button reads "确定". True when the user confirmed the choice.
bool ShowPrinterSetup(QWidget *parent, const QString &title);
