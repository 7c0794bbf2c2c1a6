// QuillmereGuide: the first-run wizard. Only "/mini" shows it; the window
// (and with it the opening of the devices) is built in every case, and with
// no device attached the construction finishes the first run at once.

#include "guide/GlobalData.h"
#include "guide/HidApi.h"
#include "guide/MacDriverHandleClass.h"
#include "guide/MainWindow.h"
#include "guide/GuideResources.h"
#include "resources/ArtResources.h"
#include "platform/DisplayServer.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/ProgramEnd.h"

#include <QApplication>
#include <QFile>

int main(int argc, char **argv)
{
    if (!quill::platform::locateInstallation("QuillmereGuide"))
        return 1;
    quill::platform::nameLogLines("QuillmereGuide");
    quill::platform::installEndingLog("QuillmereGuide");
    if (quill::guide::MacDriverHandleClass().GetQuillmereGuideRun())
        return quill::platform::endWith(0, "another guide runs");
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    quill::platform::ApplicationArguments arguments(argc, argv);
    QApplication app(arguments.count(), arguments.values());
    quill::guide::initGuideResources();

    QFile sheet(QStringLiteral(":/Qss/stylesheet.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromLatin1(sheet.readAll()));

    // Only "/mini" shows the wizard; without it the guide leaves the user's
    // settings as they are.
    const bool showWizard = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("/mini");
    quill::guide::CGlobalData::WriteSettings = showWizard;
    int status = 0;
    {
        quill::guide::MainWindow window;
        quill::useApplicationFont(quill::FontFace::Regular);

        if (window.FinishedAtStart()) {
            quill::platform::setEndingReason("the first run finished at once: no device is attached");
            status = 0;
        } else if (showWizard) {
            window.show();
            window.activateWindow();
            window.setFocus();
            status = app.exec();
            quill::platform::setEndingReason("its window was closed", true);
        } else {
            quill::platform::setEndingReason("started without \"/mini\": it shows nothing");
            window.close();
        }
    }
    quill::guide::hidLayerShutdown();
    return status;
}
