// Quillmere: the program the user opens. Seeds ~/.Quillmere, runs the
// first-run guide once, and otherwise keeps the tray icon and the agent.

#include "launcher/LauncherStartup.h"
#include "launcher/MainWindow.h"
#include "launcher/ProcessNotifaction.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/Workspace.h"
#include "resources/ArtResources.h"

#include <QApplication>

using namespace quill;
using namespace quill::launcher;

int main(int argc, char **argv)
{
    if (!platform::locateInstallation("Quillmere"))
        return 1;
    platform::nameLogLines("Quillmere");
    qint64 running = 0;
    if (ProcessNotifaction().GetRunQuillmere(&running)) {
        // Opening a running program activates it.
        QCoreApplication app(argc, argv);
        platform::requestActivation(running);
        return 0;
    }
    QApplication app(argc, argv);
    // The observers need the application object; they fire only once the
    // event loop runs.
    ProcessNotifaction notifaction;
    platform::serveActivation();
    initArtResources();
    RegisterAgentResources();
    if (SeedConfigurationFolder() == Seeding::Created && notifaction.isFirstOpenQuillmGuide() == 0)
        return 0;
    app.setQuitOnLastWindowClosed(false);
    auto *window = new MainWindow;
    const int code = app.exec();
    delete window;
    return code;
}
