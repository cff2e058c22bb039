#include "allocation/ReportCommand.h"
#include "mainwindow/uMain.h"
#include "platform/Look.h"
#include "platform/QtPrompts.h"
#include "shell/AppPath.h"
#include "shell/uDM.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

namespace {

QStringList argumentsOf(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// Standard error of the report command is for its own lines (one per formula that failed),
// which scripts read; Qt's notes about the environment would only get in their way.
void keepQtNotesOffStandardError(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

// The report command writes files and needs no screen: without a display it draws offscreen.
void chooseOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace

int main(int argc, char *argv[])
{
    const QStringList arguments = argumentsOf(argc, argv);
    const bool report = IsReportCommand(arguments);
    if (report) {
        chooseOffscreenWithoutDisplay();
        qInstallMessageHandler(keepQtNotesOffStandardError);
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quoravel"));
    ApplyLook(app);
    if (report) {
        QTextStream out(stdout), err(stderr);
        const int code = RunReportCommand(arguments, ExecutableFolder(), out, err);
        out.flush();
        err.flush();
        return code;
    }
    QtPrompts prompts;
    Prompts::install(&prompts);

    TDM dm;
    std::unique_ptr<TfrmMain> window = StartMainWindow(ExecutableFolder());
    if (!window)
        return 1;
    window->showMaximized();
    return app.exec();
}
