#pragma once

#include <QString>

// Copies `source` over `destination` (replaced without asking); raises FileError.
void CopyFileTo(const QString &source, const QString &destination);
