// Quillmere: the program the user opens. Seeds ~/.Quillmere, runs the
// first-run guide once, and otherwise keeps the tray icon and the agent.
// "/mini", the login start, keeps everything hidden: the agent runs without
// its window and the first-run guide waits for the user's first opening.

#include "launcher/LauncherStartup.h"
#include "launcher/MainWindow.h"
#include "launcher/ProcessNotifaction.h"
#include "platform/DisplayServer.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/ProgramEnd.h"
#include "platform/Workspace.h"
#include "resources/ArtResources.h"

#include <QApplication>

using namespace quill;
using namespace quill::launcher;

namespace {

// How long an opening tries to reach the running launcher before it takes
// its place: a launcher that is starting answers well within it.
constexpr int kReachLauncherMs = 5000;

} // namespace

int main(int argc, char **argv)
{
    if (!platform::locateInstallation("Quillmere"))
        return 1;
    platform::nameLogLines("Quillmere");
    platform::installEndingLog("Quillmere");
    const bool atLogin = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("/mini");
    qint64 running = 0;
    if (ProcessNotifaction().GetRunQuillmere(&running)) {
        // A login start finds its work done; opening a running program
        // activates it, unless the user's first run is still to come.
        if (atLogin)
            return platform::endWith(0, "a launcher runs already");
        if (FirstRunPending() && ProcessNotifaction().isFirstOpenQuillmGuide() == 0)
            return platform::endWith(0, "a launcher runs already; the first-run guide was started");
        // One that takes no activation is on its way out (the first run's,
        // which has just started the guide that opened this one, or one the
        // user quit), or stopped or hung: opening the program must not end
        // in nothing, so this one takes its place.
        QCoreApplication app(argc, argv);
        if (ReachRunningLauncher(running, kReachLauncherMs) == Reached::Activated)
            return platform::endWith(0, "a launcher runs already and was asked to show itself");
    }
    platform::ApplicationArguments arguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    // The observers need the application object; they fire only once the
    // event loop runs.
    ProcessNotifaction notifaction;
    platform::serveActivation();
    initArtResources();
    RegisterAgentResources();
    const Seeding seeding = SeedConfigurationFolder();
    const bool firstRun = seeding == Seeding::Created || (seeding == Seeding::Existing && FirstRunPending());
    if (!atLogin && firstRun && notifaction.isFirstOpenQuillmGuide() == 0)
        return platform::endWith(0, "the first-run guide was started");
    app.setQuitOnLastWindowClosed(false);
    auto *window = new MainWindow(atLogin ? MainWindow::Start::AtLogin : MainWindow::Start::Opened);
    const int code = app.exec();
    platform::setEndingReason("its event loop was ended", true);
    delete window;
    return code;
}
