#pragma once

#include "allocation/CustCountEngine.h"
#include "allocation/FormulaTokens.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace db {
class Connection;
}

// The master data that formula tokens name, read once: whether a code still names something,
// its name now, and the label the pickers would write for it now.
class FormulaNames {
public:
    // Raises db::DbError when a table cannot be read.
    static FormulaNames read(db::Connection &connection);

    // Empty optionals: the code names nothing.
    std::optional<QString> departmentName(const QString &code) const;
    std::optional<QString> departmentPath(const QString &code) const; // "总经办\财务组\"
    std::optional<QString> employeeName(const QString &code) const;
    std::optional<QString> employeePath(const QString &code) const;   // department path + name + "\"
    std::optional<QString> positionName(const QString &code) const;
    std::optional<QString> categoryName(const QString &code) const;
    std::optional<QString> categoryPath(const QString &code) const;

    // Positions held by an active employee, and the categories without sub-categories, that is
    // the pairs a formula is expected for.
    QStringList activePositions() const;
    QStringList leafCategories() const;

private:
    struct Node {
        QString name;
        QString parent;
    };
    struct Employee {
        QString name;
        QString department;
        QString position;
        bool active = false;
    };
    static std::optional<QString> path(const QHash<QString, Node> &nodes, const QString &code);

    QHash<QString, Node> m_departments;
    QHash<QString, Node> m_categories;
    QHash<QString, Employee> m_employees; // first row of a code, as every look-up takes it
    QHash<QString, QString> m_positions;
};

// One token of a formula, as written and as the master data reads now.
struct FormulaTokenInfo {
    FormulaToken kind = FormulaToken::SumD;
    QString text;          // "{" ... "}"
    QStringList codes;     // one, or two for the money tokens
    QStringList labels;    // as written, one per code
    QStringList names;     // the current name of each code; empty where it names nothing
    QStringList newLabels; // what the pickers would write now; empty where the code names nothing
    bool known(int part) const { return !names.value(part).isNull(); }
    bool stale(int part) const { return known(part) && labels.value(part) != newLabels.value(part); }
};

// The tokens of a formula in order, as the expansion finds them.
QVector<FormulaTokenInfo> ReadFormulaTokens(const FormulaNames &names, const QString &formula);

// What the check of one formula text found. Nothing is shown from here.
struct FormulaCheckResult {
    QVector<FormulaTokenInfo> tokens;
    bool empty = false;     // an empty formula: no evaluation, "0.00"
    QString structure;      // a "{" that opens no token, or no "}" closes
    bool parses = true;     // the arithmetic, each token replaced by a number
    QString parseHint;      // what in the arithmetic the evaluator cannot read, when it is seen
    QStringList unknown;    // codes that name nothing, one text each
    QStringList stale;      // labels that no longer read as the current names, one text each

    // The value in the period, when one was asked for and the formula could be expanded.
    bool valued = false;
    QString value;          // "0.00"
    QString valueFailure;   // the evaluator's reason when the value could not be computed

    // Unparsable, or naming what does not exist. Stale labels and a failure of the value in
    // one period are no failure: the cell is still computed as the formula says.
    bool failed() const { return !structure.isEmpty() || !parses || !unknown.isEmpty(); }
    QStringList problems() const; // the failure texts, then the stale labels
    QString summary() const;      // one line for the editor's status
};

// Checks a formula; with a connection and a period also computes its value there, through the
// same expansion as a cell of the allocation table.
FormulaCheckResult CheckFormula(const FormulaNames &names, const QString &formula,
                                db::Connection *connection = nullptr,
                                const std::optional<CountPeriod> &period = std::nullopt);

// The formula with every stale label replaced by what the pickers would write now. Codes and
// everything outside the tokens stay as they are, so the value does not change.
QString RefreshTokenLabels(const FormulaNames &names, const QString &formula);

// The month before the one of `today`: the period the editor shows a value for.
CountPeriod LastMonth(const QDate &today);

// A (position, category) pair that needs attention.
struct FormulaPairIssue {
    enum class Kind {
        NoFormula,    // active employees hold the position, and the pair has no formula
        EmptyFormula, // ... or an empty one
        Faulty,       // the stored formula fails the check
        StaleLabels,  // the stored formula computes, but labels name things by their old names
    };
    Kind kind = Kind::Faulty;
    QString funcCode;
    QString funcName;
    QString custCode;
    QString custName;
    QString problem;
};

// Every pair of a position with active employees and a category without sub-categories that has
// no formula or an empty one, and every stored formula that fails the check or has stale
// labels, ordered by position and category code. Raises db::DbError when reading fails.
QVector<FormulaPairIssue> CheckAllFormulas(db::Connection &connection);
