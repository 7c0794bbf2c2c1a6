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

bool openPath(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        qWarning("Open: %s does not exist", qUtf8Printable(path));
        return false;
    }
    if (info.isDir() && info.suffix() == QLatin1String("app")) {
        const QString executable = bundleExecutable(path);
        if (!QFileInfo(executable).isExecutable()) {
            qWarning("Open: %s has no program", qUtf8Printable(path));
            return false;
        }
        return processes().startDetached(executable, {}) != 0;
    }
    // A desktop entry starts its program, as the desktop's launcher would;
    // opening it as a document would only show its text.
    if (info.isFile() && info.suffix() == QLatin1String("desktop")) {
        const QString executable = desktopEntryExecutable(info.absoluteFilePath());
        if (executable.isEmpty()) {
            qWarning("Open: %s starts no program", qUtf8Printable(path));
            return false;
        }
        return processes().startDetached(executable, {}) != 0;
    }
    if (!documentOpener().openDocument(info.absoluteFilePath())) {
        qWarning("Open: no application opened %s", qUtf8Printable(path));
        return false;
    }
    return true;
}

} // namespace quill::platform
