/*
 * Hands each launch to the installed Os: an existing file that is not executable opens as a
 * document, and anything else starts as a program with its parameter line split into arguments.
 */
#include "platform/os/RunProgram.h"

#include "platform/os/Os.h"

#include <QFileInfo>
#include <QProcess>

void RunProgram(const QString &path, const QString &parameters)
{
    const QFileInfo info(path);
    if (info.isFile() && !info.isExecutable()) {
        Os::instance().openDocument(path);
        return;
    }
    Os::instance().startProgram(path, QProcess::splitCommand(parameters));
}

void OpenInBrowser(const QString &target)
{
    Os::instance().openInBrowser(target);
}
