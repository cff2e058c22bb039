/*
 * Keeps one process-wide Prompts, swapped by install. Until one is installed, or after
 * install(nullptr), a fallback logs every text with qWarning, answers confirm with false, returns
 * the initial text for input and returns empty paths for file dialogs. install returns the
 * previous instance so it can be restored.
 */
#include "platform/Prompts.h"

#include <QDebug>

namespace {

class LogPrompts final : public Prompts {
public:
    void message(const QString &text) override { qWarning().noquote() << text; }
    void information(const QString &text) override { qWarning().noquote() << text; }
    void warning(const QString &text) override { qWarning().noquote() << text; }
    bool confirm(const QString &text) override
    {
        qWarning().noquote() << text;
        return false;
    }
    QString input(const QString &, const QString &, const QString &initial) override { return initial; }
    QString saveFile(const FileDialogRequest &) override { return {}; }
    QString openFile(const FileDialogRequest &) override { return {}; }
};

LogPrompts g_logPrompts;
Prompts *g_current = &g_logPrompts;

} // namespace

Prompts &Prompts::instance()
{
    return *g_current;
}

Prompts *Prompts::install(Prompts *p)
{
    Prompts *previous = g_current;
    g_current = p ? p : &g_logPrompts;
    return previous;
}
