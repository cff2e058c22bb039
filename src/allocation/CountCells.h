#pragma once

#include "allocation/CustCountEngine.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>

#include <atomic>

namespace db {
class Connection;
}

// What both fills of both paths share: the data cells of a table that holds a layout, read
// as the window reads them, the run's cancel flag and progress, and the formula failures.

// A data column: its code from row 0 and whether its title marks a leaf.
struct CountColumn {
    int column = 0;
    QString code;
    bool leaf = false;
};

// The first non-empty text of a column among the header rows below row 0; empty when none.
QString CountColumnTitle(const StringTable &table, const CountLayout &layout, int column);
// A leaf is a column whose title begins with "-".
QVector<CountColumn> CountDataColumns(const StringTable &table, const CountLayout &layout);
// The category code of every data row, from column 0.
QVector<QString> CountDataRows(const StringTable &table, const CountLayout &layout);

class CountRun {
public:
    CountRun(const std::atomic<bool> *cancel, const CountProgress &progress, int total)
        : m_cancel(cancel), m_progress(progress), m_total(total)
    {
    }
    bool cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    void columnsDone(int done) const
    {
        if (m_progress)
            m_progress(done, m_total);
    }

private:
    const std::atomic<bool> *m_cancel;
    const CountProgress &m_progress;
    int m_total;
};

// Formula failures, each (position, category) once, in the order they were met.
class CountFailures {
public:
    void add(const QString &funcCode, const QString &custCode, const QString &message);
    // Names the positions (from TFunc; a failing look-up leaves the name empty) and the
    // categories (from the layout).
    QVector<CountFormulaFailure> named(db::Connection &connection, const CountLayout &layout) const;

private:
    QVector<CountFormulaFailure> m_failures;
    QSet<QPair<QString, QString>> m_seen;
};

// The message of a failed formula as the window lists it: the expander's, after the
// evaluator's own when it could not parse.
QString CountFailureMessage(bool parseFailed, const QString &expanderFailure);
