#pragma once

#include <QString>

// Texts that several allocation windows show, spelled once so they cannot drift apart.

inline const QString kExpenseCategoriesCaption = QStringLiteral("费用类别");
inline const QString kConfirmCaption = QStringLiteral("确认");
