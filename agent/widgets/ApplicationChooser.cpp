/*
 * Prepares a caller's file dialog for picking an application: one pass over the entry folders
 * gives both the start folder and the sidebar places.
 */
#include "agent/widgets/ApplicationChooser.h"

#include "platform/DesktopEntries.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace quill {

void ShowApplicationFolders(QFileDialog &dialog)
{
    QString start;
    QList<QUrl> places{QUrl::fromLocalFile(platform::homePath())};
    for (const QString &folder : platform::applicationFolders()) {
        if (!QFileInfo(folder).isDir())
            continue;
        // Only the first existing folder becomes the start; later ones still reach the sidebar.
        if (start.isEmpty())
            start = folder;
        places << QUrl::fromLocalFile(folder);
    }
    dialog.setDirectory(start.isEmpty() ? platform::homePath() : start);
    dialog.setNameFilters({QFileDialog::tr("Applications (*.desktop)"), QFileDialog::tr("All files (*)")});
    dialog.setSidebarUrls(places);
}

} // namespace quill
