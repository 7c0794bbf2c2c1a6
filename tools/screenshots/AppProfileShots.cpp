// The application strip on its first and second page, the add-application
// dialog's two steps and the edit-application dialog.

#include "ShotRegistry.h"

#include "agent/pages/profiles/DialogEnumProcess.h"
#include "agent/pages/profiles/EditAppDialog.h"
#include "agent/pages/profiles/QAppItemWidget.h"
#include "platform/Workspace.h"

#include "quillmere_profilepages_autogen/include/ui_DialogEnumProcess.h"

#include <QDir>
#include <QTemporaryDir>

namespace quill::shots {

namespace {

QImage strip(int page)
{
    auto *row = new QAppItemWidget;
    row->cleanAppItem();
    const char *names[] = {"Draw", "Krita", "Inkwell", "Sketchpad", "Photo Studio", "Vector Lab", "Paint",
                           "Comic Board", "Sculpt", "Notes", "Animate", "Model Shop", "Storyline", "Canvas"};
    for (const char *name : names)
        row->doAddItem(QStringLiteral("/Applications/%1.app").arg(QString::fromLatin1(name)));
    // Choosing an entry of the second (last) page shows that page, as the
    // user reaches it; the next arrow is gone there.
    row->reloadSetSelectAppItem(page == 0 ? 2 : 12);
    QWidget *host = hostWidget(row, 670, 98);
    const QImage image = grabWindow(host);
    delete host;
    return image;
}

const RegisterShot stripFirst("QAppItemWidget_page0", [] { return strip(0); });
const RegisterShot stripSecond("QAppItemWidget_page1", [] { return strip(1); });

// The dialog over a few running applications, Krita with its defaults file.
QImage addDialog(int step)
{
    QTemporaryDir folder;
    platform::TestWorkspace running;
    for (const char *name : {"Draw", "Krita", "Inkwell", "Sketchpad", "Photo Studio", "Vector Lab", "Paint", "Notes"}) {
        const QString path = folder.path() + QStringLiteral("/%1.app").arg(QString::fromLatin1(name));
        QDir().mkpath(path);
        running.launched.append({QString::fromLatin1(name), path});
    }
    platform::setWorkspace(&running);
    DialogEnumProcess dialog(nullptr);
    platform::setWorkspace(nullptr);
    dialog.setAppList({QStringLiteral("Global Defaults Settings"), QStringLiteral("/Applications/Draw.app"),
                       QStringLiteral("/Applications/Inkwell.app")});
    dialog.tiles().at(1)->click();
    if (step == 2)
        dialog.form()->app_pushButton_ok->click();
    return grabWindow(&dialog);
}

const RegisterShot addFirst("DialogEnumProcess_step1", [] { return addDialog(1); });
const RegisterShot addSecond("DialogEnumProcess_step2", [] { return addDialog(2); });

const RegisterShot edit("EditAppDialog", [] {
    EditAppDialog dialog(nullptr);
    dialog.SetDisplayName(QStringLiteral("Draw"), QStringLiteral("My Draw"),
                          QStringLiteral("Brushes for the comic pages.\nInk on key 3."));
    return grabWindow(&dialog);
});

} // namespace

} // namespace quill::shots
