// QuillmereGuide: the first-run wizard. Only "/mini" shows it; the window
// (and with it the opening of the devices) is built in every case, and with
// no device attached the construction finishes the first run at once.

#include "guide/HidApi.h"
#include "guide/MacDriverHandleClass.h"
#include "guide/MainWindow.h"
#include "guide/GuideResources.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

int main(int argc, char **argv)
{
    if (!quill::platform::locateInstallation("QuillmereGuide"))
        return 1;
    quill::platform::nameLogLines("QuillmereGuide");
    if (quill::guide::MacDriverHandleClass().GetQuillmereGuideRun())
        return 0;
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    quill::guide::initGuideResources();

    QFile sheet(QStringLiteral(":/Qss/stylesheet.qss"));
    if (sheet.open(QIODevice::ReadOnly))
        app.setStyleSheet(QString::fromLatin1(sheet.readAll()));

    int status = 0;
    {
        quill::guide::MainWindow window;
        const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Regular-2.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/Font/Font/NotoSans-Bold-5.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        if (!families.isEmpty())
            app.setFont(QFont(families.first()));

        if (window.FinishedAtStart()) {
            status = 0;
        } else if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("/mini")) {
            window.show();
            window.activateWindow();
            window.setFocus();
            status = app.exec();
        } else {
            window.close();
        }
    }
    quill::guide::hidLayerShutdown();
    return status;
}
