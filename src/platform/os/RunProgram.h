#pragma once

#include <QString>

// Starts a program (with its parameter line) or opens a document with its default program.
// Reports nothing: a missing file or a refusal simply has no effect.
void RunProgram(const QString &path, const QString &parameters = QString());

// Starts a web browser for a web address or a local page; reports nothing.
void OpenInBrowser(const QString &target);
