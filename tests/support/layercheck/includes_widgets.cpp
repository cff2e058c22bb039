/*
 * Needs the Qt widgets headers and returns the size of QWidget.
 */
#include <QtWidgets/QWidget>

int widgetSize()
{
    return int(sizeof(QWidget));
}
