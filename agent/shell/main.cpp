// QuillmereAgent: the settings agent. One runs per session; it starts the
// driver when none runs, and again when it ends without being asked to,
// prepares ~/.Quillmere and keeps the settings window, shown or hidden,
// until the session ends.

#include "agent/devicelink/MacDriverHandleClass.h"
#include "agent/devicelink/OketSystemBridge.h"
#include "agent/shell/AgentVersion.h"
#include "agent/shell/DriverKeeper.h"
#include "agent/shell/MainWindow.h"
#include "platform/DisplayServer.h"
#include "platform/EventSink.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/PrivateFolders.h"
#include "platform/ProgramEnd.h"
#include "platform/ProgramPresence.h"
#include "resources/ArtResources.h"

#include <QApplication>
#include <QThread>
#include <QtDebug>

using namespace quill;
using devicelink::MacDriverHandleClass;

int main(int argc, char **argv)
{
    if (!platform::locateInstallation("QuillmereAgent"))
        return 1;
    platform::nameLogLines("QuillmereAgent");
    platform::installEndingLog("QuillmereAgent");
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    MacDriverHandleClass link;
    MacDriverHandleClass::InitMacDriver();
    const bool running = link.GetQuillmereAgentRun();
    qCDebug(lcAgent) << "GetQuillmereAgentRun:" << running;
    if (running)
        return platform::endWith(0, "another agent runs in this session");
    // What an agent killed or crashed left behind: its settings of that run
    // were never to be kept.
    platform::removeStaleRunFolders();

    platform::ApplicationArguments arguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    // Before it can hold anything: the driver lets go of what this agent
    // leaves held if it ends without its last work.
    platform::announcePresence();
    initArtResources();
    app.setStyleSheet(applicationStyleSheet());

    // Watching before the driver starts: a driver that ends while the
    // window is built is told as any other.
    DriverKeeper keeper;
    if (!link.GetQuillmereDriverRun()) {
        // A driver that runs let go of what the agent before this one left
        // held when it ended; with none, it may still be down.
        platform::eventSink().letGoOfWhatOthersLeftHeld();
        const QByteArray driver =
            platform::systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app")).toUtf8();
        devicelink::OpenLocationApplication(driver.constData());
        QThread::usleep(500000);
    }

    QString contents = QCoreApplication::applicationDirPath();
    contents.remove(QStringLiteral("MacOS"));
    link.SetPlistVersion(contents + QStringLiteral("/Info.plist"), kAgentShortVersion, kAgentBuildVersion);

    useApplicationFont();
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Driver"));

    // The session's end comes as a signal (or as the X server going): the
    // keys and buttons still held are let go of, and what a full disk kept
    // from being saved is tried once more first. Named before the window is
    // built, which takes long on a busy machine: a signal meanwhile waits
    // for the window and its event loop, not ending the agent without its
    // last work while the settings already wait to be saved.
    MainWindow *window = nullptr;
    platform::setLastWork([&window] {
        if (window)
            window->LastWork();
        // Such an end skips the destructors of static objects, which remove
        // the run's folder at a return from main.
        platform::removePrivateRunFolder();
    });
    window = new MainWindow;
    app.setQuitOnLastWindowClosed(false);
    qCDebug(lcAgent) << "font" << app.font().family() << QFont().defaultFamily() << app.font().pointSize();
    window->InitSystemTray();
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("/mini"))
        window->hide();
    else
        window->OnShowDriver();
    const int code = app.exec();
    platform::setEndingReason("its event loop was ended", true);
    platform::setLastWork(nullptr);
    delete window;
    return code;
}
