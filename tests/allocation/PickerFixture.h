#pragma once

#include "DmFixture.h"
#include "TreeShape.h"

#include "masterdata/CategoryItem.h"
#include "masterdata/CategoryTable.h"
#include "platform/text/SqlText.h"

#include <QAbstractItemView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

// Rows for the allocation window tests, written through the same quoting rule as the program.
inline bool AddCategory(DmFixture &fx, const QString &table, const QString &code, const QString &name,
                        const QString &parent, int level)
{
    return fx.exec(CategoryTable::readOnly(table).insertSql(code, name, parent, level));
}

inline bool AddEmployee(DmFixture &fx, const QString &code, const QString &name, const QString &depart,
                        int active = 1, const QString &func = QString())
{
    return fx.exec(QStringLiteral("Insert into TEmployee (Code,UserName,TypeCode,ZZStu,FuncCode) Values(%1,%2,%3,%4,%5)")
                       .arg(QuotedStr(code), QuotedStr(name), QuotedStr(depart))
                       .arg(active)
                       .arg(QuotedStr(func)));
}

inline bool AddFunc(DmFixture &fx, const QString &code, const QString &name)
{
    return fx.exec(QStringLiteral("Insert into TFunc (FuncCode,FuncName) Values(%1,%2)").arg(QuotedStr(code), QuotedStr(name)));
}

// Clicks a node with the mouse, as the user does (its parents are opened first).
inline void ClickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QVERIFY(item);
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QVERIFY(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// Clicks a cell of a grid with the mouse.
inline void ClickCell(QAbstractItemView *grid, int row, int column)
{
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    const QRect rect = grid->visualRect(index);
    QVERIFY(rect.isValid());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
}
