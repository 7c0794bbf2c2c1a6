// UninstallQuillmere: removes the installation, the user's settings on
// request. Started with "--remove-elevated" (through pkexec, by itself) it
// is the elevated side that removes the installation's fixed entries.

#include "platform/Authorization.h"
#include "platform/DisplayServer.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/ProgramEnd.h"
#include "platform/SystemLog.h"
#include "uninstaller/AppDelegate.h"
#include "uninstaller/Removal.h"

#include <QApplication>
#include <QLocale>

#include <cstring>

using namespace quill;
using namespace quill::uninstaller;

int main(int argc, char **argv)
{
    if (!platform::locateInstallation("UninstallQuillmere"))
        return 1;
    platform::nameLogLines("UninstallQuillmere");
    platform::installEndingLog("UninstallQuillmere");
    if (argc == 2 && std::strcmp(argv[1], "--remove-elevated") == 0) {
        platform::installSystemLog("UninstallQuillmere");
        // The root comes from where this program lies, never from the
        // environment or the arguments of whoever started it.
        const QString root = ExecutableInstallRoot();
        if (root.isNull()) {
            qWarning("UninstallQuillmere: not run from its installed bundle; nothing is removed");
            return platform::endWith(1, "the elevated side was not run from its installed bundle");
        }
        const int status =
            platform::serveElevated([root](const QByteArray &request) { return AnswerRemoval(root, request); });
        return platform::endWith(status, "the elevated side has answered");
    }
    platform::ApplicationArguments arguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    platform::installSystemLog("UninstallQuillmere");
    AppDelegate window;
    QObject::connect(&window, &AppDelegate::finished, &app, [&app](int code) { app.exit(code); });
    window.applicationDidFinishLaunching(QLocale::system().uiLanguages());
    window.show();
    app.exec();
    return platform::endWith(0, "its window was closed");
}
