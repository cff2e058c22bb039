#pragma once

#include <QString>

// Ends every process whose executable's file name contains `name`, the letters a to z compared
// without case, and returns how many were ended. The updater itself is never ended.
int KillProcess(const QString &name);

// Waits `ms` milliseconds while the window stays painted and responsive, without keeping the
// processor busy.
void Delay(unsigned ms);

// The service of the server files, stopped and started through the system's service manager;
// the outcome is not checked.
inline const QString kServiceName = QStringLiteral("Brenholt");
void StopService();
void StartService();
