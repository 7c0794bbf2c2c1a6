#pragma once
// Every file chooser and save dialog of the profile windows runs through
// here, so that a test can answer one (a path, or empty for cancel) and so
// that the main window's leave signals can close an open one.

#include <QFileDialog>

#include <functional>

namespace quill {

// Runs the dialog modally; the chosen path, or empty when cancelled or closed.
QString runFileDialog(QFileDialog &dialog);

// Answers every dialog that runFileDialog would run, until reset with an
// empty function. The answer sees the dialog as it was set up.
using FileDialogAnswer = std::function<QString(QFileDialog &)>;
void setFileDialogAnswer(FileDialogAnswer answer);

// A bundle folder ("X.app") entered in the dialog is taken as the choice.
void takeBundleFolders(QFileDialog &dialog);

} // namespace quill
