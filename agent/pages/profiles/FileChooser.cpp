/*
 * Runs file dialogs through one replaceable answer function, and carries an entered bundle folder
 * back to the caller in a property of the dialog.
 */
#include "agent/pages/profiles/FileChooser.h"

#include <QFileInfo>
#include <QVariant>

namespace quill {

namespace {
FileDialogAnswer &answerHook()
{
    static FileDialogAnswer hook;
    return hook;
}
} // namespace

void setFileDialogAnswer(FileDialogAnswer answer)
{
    answerHook() = std::move(answer);
}

QString runFileDialog(QFileDialog &dialog)
{
    if (answerHook())
        return answerHook()(dialog);
    // Cleared so that a bundle taken in an earlier run of the same dialog is not returned again.
    dialog.setProperty("bundleChoice", QVariant());
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString bundle = dialog.property("bundleChoice").toString();
    return bundle.isEmpty() ? dialog.selectedFiles().value(0) : bundle;
}

void takeBundleFolders(QFileDialog &dialog)
{
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, [&dialog](const QString &folder) {
        if (!folder.endsWith(QLatin1String(".app")) || !QFileInfo(folder).isDir())
            return;
        // The bundle is one application: choosing its folder ends the dialog.
        dialog.setProperty("bundleChoice", folder);
        // Queued, so the dialog ends after it has finished handling the entered folder, not from
        // within its own signal.
        QMetaObject::invokeMethod(&dialog, "done", Qt::QueuedConnection, Q_ARG(int, QDialog::Accepted));
    });
}

} // namespace quill
