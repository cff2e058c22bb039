#pragma once

#include <functional>

class QWidget;

// Where the windows that stay open beside each other (the query, formula design and statistics
// windows) go: the main window registers itself as the host and shows each one as an MDI child
// that is destroyed when it closes. Without a host (tests) a child is shown as a window of its
// own, destroyed when closed as well.
using MdiHostFunction = std::function<void(QWidget *child)>;
void SetMdiHost(MdiHostFunction host);
void ShowMdiChild(QWidget *child);
