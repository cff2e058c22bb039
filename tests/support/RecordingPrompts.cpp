/*
 * Replaces the installed Prompts for the fixture's lifetime, appends each call to shown and
 * answers from the scripted queues. Query helpers filter shown by kind or by defaultNo.
 */
#include "RecordingPrompts.h"

RecordingPrompts::RecordingPrompts() : m_previous(Prompts::install(this)) {}

RecordingPrompts::~RecordingPrompts()
{
    Prompts::install(m_previous);
}

QStringList RecordingPrompts::messages() const
{
    QStringList result;
    // Confirm, input and file entries are left out, so lastMessage looks only at message,
    // information and warning boxes.
    for (const Shown &s : shown)
        if (s.kind == QLatin1String("message") || s.kind == QLatin1String("information")
            || s.kind == QLatin1String("warning"))
            result << s.text;
    return result;
}

QStringList RecordingPrompts::texts(const QString &kind) const
{
    QStringList result;
    for (const Shown &s : shown)
        if (s.kind == kind)
            result << s.text;
    return result;
}

QStringList RecordingPrompts::deleteQuestions() const
{
    QStringList result;
    for (const Shown &s : shown)
        if (s.defaultNo)
            result << s.text;
    return result;
}

QString RecordingPrompts::lastMessage() const
{
    const QStringList all = messages();
    return all.isEmpty() ? QString() : all.constLast();
}

void RecordingPrompts::message(const QString &text)
{
    shown.append({QStringLiteral("message"), text, {}, {}, {}});
}

void RecordingPrompts::information(const QString &text)
{
    shown.append({QStringLiteral("information"), text, {}, {}, {}});
}

void RecordingPrompts::warning(const QString &text)
{
    shown.append({QStringLiteral("warning"), text, {}, {}, {}});
}

bool RecordingPrompts::confirm(const QString &text)
{
    shown.append({QStringLiteral("confirm"), text, {}, {}, {}});
    // Each scripted answer is used once; when the queue runs dry, every further question gets Yes.
    return confirmAnswers.isEmpty() ? true : confirmAnswers.dequeue();
}

bool RecordingPrompts::confirmDelete(const QString &text)
{
    Shown question{QStringLiteral("confirm"), text, {}, {}, {}};
    // It is recorded with the same kind as confirm, so texts("confirm") lists both; only defaultNo
    // marks it for deleteQuestions.
    question.defaultNo = true;
    shown.append(question);
    return confirmAnswers.isEmpty() ? true : confirmAnswers.dequeue();
}

QString RecordingPrompts::input(const QString &title, const QString &prompt, const QString &initial)
{
    // The prompt goes into text and the dialog title into title, so texts("input") yields prompts.
    shown.append({QStringLiteral("input"), prompt, title, initial, {}});
    return inputAnswers.isEmpty() ? initial : inputAnswers.dequeue();
}

QString RecordingPrompts::saveFile(const FileDialogRequest &request)
{
    // The title fills both text and title, and the whole request is kept in file for later checks.
    shown.append({QStringLiteral("saveFile"), request.title, request.title, request.fileName, request});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString RecordingPrompts::openFile(const FileDialogRequest &request)
{
    shown.append({QStringLiteral("openFile"), request.title, request.title, request.fileName, request});
    // Save and open dialogs draw from the one fileAnswers queue in call order.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}
