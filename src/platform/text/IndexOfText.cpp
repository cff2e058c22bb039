/*
 * Finds a text's position in a string list by exact comparison.
 */
#include "platform/text/IndexOfText.h"

int IndexOfText(const QStringList &list, const QString &text)
{
    return int(list.indexOf(text));
}
