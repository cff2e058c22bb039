#include "platform/Look.h"
#include "platform/QtPrompts.h"
#include "updater/uMain.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The title of the program and of its message boxes; a display name would also be
    // appended to the window's caption.
    QApplication::setApplicationName(QStringLiteral("Quoravel自动升级"));
    ApplyLook(app);
    QtPrompts prompts;
    Prompts::install(&prompts);

    TfrmServerUpdate form;
    // Every end of the run is an orderly one.
    QObject::connect(&form, &TfrmServerUpdate::stopped, &app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    form.show();
    return app.exec();
}
