/*
 * Stores the host in a function-local static; ShowMdiChild sets delete-on-close before handing the
 * child over or showing it.
 */
#include "shell/MdiHost.h"

#include <QWidget>

namespace {

MdiHostFunction &host()
{
    static MdiHostFunction instance;
    return instance;
}

} // namespace

void SetMdiHost(MdiHostFunction function)
{
    host() = std::move(function);
}

void ShowMdiChild(QWidget *child)
{
    child->setAttribute(Qt::WA_DeleteOnClose);
    if (host())
        host()(child);
    else
        child->show();
}
