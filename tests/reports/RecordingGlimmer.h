/*
 * Records, in call order, every property write and table operation made on a table description,
 * then passes each one on to the base class. Tests can compare the whole log, or the part picked
 * out by callsStartingWith, and still read back values such as titles, widths and pActive from the
 * base.
 */
#pragma once

#include "platform/preview/TGlimmer.h"

#include <QStringList>

// A table description that logs every property write and operation, in order, as
// "pName=value" and "Operation(arguments)", and keeps what it is given like the real one.
class RecordingGlimmer : public TGlimmer {
public:
    // One entry per intercepted call, in the order the calls were made; nothing ever clears it, so
    // it holds everything since construction.
    QStringList calls;

    // The logged calls that start with `prefix`, in order.
    QStringList callsStartingWith(const QString &prefix) const
    {
        // A linear scan that keeps log order; it returns an empty list when nothing matches.
        QStringList found;
        for (const QString &call : calls)
            if (call.startsWith(prefix))
                found << call;
        return found;
    }

    void setPPrintType(int value) override
    {
        // Logs before forwarding, so a call is recorded even when a later one overwrites the same
        // value in the base.
        log(QStringLiteral("pPrintType=%1").arg(value));
        TGlimmer::setPPrintType(value);
    }
    void setPRowHeight(int value) override
    {
        log(QStringLiteral("pRowHeight=%1").arg(value));
        TGlimmer::setPRowHeight(value);
    }
    void setPCaption(const QString &value) override
    {
        log(QStringLiteral("pCaption=%1").arg(value));
        TGlimmer::setPCaption(value);
    }
    void setPColCount(int value) override
    {
        log(QStringLiteral("pColCount=%1").arg(value));
        TGlimmer::setPColCount(value);
    }
    void setPHeaderRowCount(int value) override
    {
        log(QStringLiteral("pHeaderRowCount=%1").arg(value));
        TGlimmer::setPHeaderRowCount(value);
    }
    void setPDataRowCount(int value) override
    {
        log(QStringLiteral("pDataRowCount=%1").arg(value));
        TGlimmer::setPDataRowCount(value);
    }
    void setPCountRowCount(int value) override
    {
        log(QStringLiteral("pCountRowCount=%1").arg(value));
        TGlimmer::setPCountRowCount(value);
    }
    void setPShowCount(bool value) override
    {
        // Writes the words true and false rather than a number, so expectations read
        // pShowCount=false.
        log(QStringLiteral("pShowCount=%1").arg(value ? QStringLiteral("true") : QStringLiteral("false")));
        TGlimmer::setPShowCount(value);
    }
    void setPActive(bool value) override
    {
        log(QStringLiteral("pActive=%1").arg(value ? QStringLiteral("true") : QStringLiteral("false")));
        TGlimmer::setPActive(value);
    }
    void SetColWidth(int column, int width) override
    {
        log(QStringLiteral("SetColWidth(%1,%2)").arg(column).arg(width));
        TGlimmer::SetColWidth(column, width);
    }
    void SetColAlign(int column, int alignment) override
    {
        log(QStringLiteral("SetColAlign(%1,%2)").arg(column).arg(alignment));
        TGlimmer::SetColAlign(column, alignment);
    }
    void SetCellText(int column, int row, const QString &text) override
    {
        // The text goes in as given, so an empty cell logs as SetCellText(4,1,) with nothing after
        // the last comma.
        log(QStringLiteral("SetCellText(%1,%2,%3)").arg(column).arg(row).arg(text));
        TGlimmer::SetCellText(column, row, text);
    }
    void SetTitleText(int column, int row, const QString &text) override
    {
        log(QStringLiteral("SetTitleText(%1,%2,%3)").arg(column).arg(row).arg(text));
        TGlimmer::SetTitleText(column, row, text);
    }
    void FinishAlignGrid() override
    {
        log(QStringLiteral("FinishAlignGrid()"));
        TGlimmer::FinishAlignGrid();
    }

private:
    // Private, so entries reach the log only through the overrides above.
    void log(const QString &call) { calls << call; }
};
