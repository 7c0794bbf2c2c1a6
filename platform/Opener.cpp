#include "platform/Opener.h"

#include "platform/DesktopEntries.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quill::platform {

bool DesktopDocumentOpener::openDocument(const QString &path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

namespace {
DocumentOpener *g_opener = nullptr;
}

DocumentOpener &documentOpener()
{
    static DesktopDocumentOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void setDocumentOpener(DocumentOpener *opener)
{
    g_opener = opener;
}

bool namesLaunchable(const QString &path)
{
    return path.endsWith(QLatin1String(".app")) || path.endsWith(QLatin1String(".desktop"));
}

bool openPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        qWarning("Open: %s does not exist", qUtf8Printable(path));
        return false;
    }
    const bool launchable = namesLaunchable(path);
    if (launchable && info.isDir() && info.suffix() == QLatin1String("app")) {
        const QString executable = bundleExecutable(path);
        if (!QFileInfo(executable).isExecutable()) {
            qWarning("Open: %s has no program", qUtf8Printable(path));
            return false;
        }
        return processes().startDetached(executable, {}) != 0;
    }
    // A desktop entry starts its program, as the desktop's launcher would;
    // opening it as a document would only show its text. Whatever stands
    // under that name (a pipe too) goes to the entry reader, which refuses
    // anything but a small regular file.
    if (launchable && !info.isDir() && info.suffix() == QLatin1String("desktop")) {
        DesktopCommand command;
        if (!desktopEntryCommand(info.absoluteFilePath(), command))
            return false;
        return processes().startDetached(command.program, command.arguments) != 0;
    }
    if (!documentOpener().openDocument(info.absoluteFilePath())) {
        qWarning("Open: no application opened %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

} // namespace quill::platform
