/*
 * Strips every space, and turns a bare point or point-zero into "0.0".
 */
#include "platform/text/CleanNumberText.h"

QString CleanNumberText(const QString &text)
{
    QString result = text;
    result.remove(u' ');
    if (result == QLatin1String(".") || result == QLatin1String(".0"))
        return QStringLiteral("0.0");
    return result;
}
