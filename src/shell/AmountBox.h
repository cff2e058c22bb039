#pragma once

class QLineEdit;
class QWidget;

// The amount box of the editors: typed as one writes an amount ("12.5", "500", "1234567.89":
// up to seven integer digits and two decimals, no sign), right-aligned, and shown with two
// decimals once left, which is the value that will be stored. Read it back through
// CleanNumberText; an emptied box reads as 0.
QLineEdit *MakeAmountBox(QWidget *parent, const char *name);
