#pragma once

#include <QString>

// Removes the spaces of a masked amount field; "." and ".0" become "0.0".
QString CleanNumberText(const QString &text);
