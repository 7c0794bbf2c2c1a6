// Renders every registered window into <output>/<name>.png with the
// application style sheet and the English texts: on the X server of DISPLAY
// (QT_QPA_PLATFORM=xcb, see scripts/screenshots.sh), each picture taken from
// the server, or offscreen (the default) onto a black backdrop. A style sheet
// Qt could not parse or a connection it could not make fails the run.
//
//   quillmere-screenshots [--cut-text] <output folder> [name ...]
//   quillmere-screenshots --list
//
// With --cut-text, every label whose text does not fit where it is shown is
// printed ("cut: <picture>: <label> ...") and fails the run. A window shown
// see-through without the window rule of agent/widgets/TranslucentWindow.h,
// or reaching well beyond its shape, is printed ("translucent: <picture>:
// ..."), as is every warning Qt logs while a picture's windows are built and
// shown ("qt: <picture>: ...") and every window a picture leaves shown for
// the next ("lingers: <picture>: ..."); each fails the run.

#include "ShotRegistry.h"
#include "TextFit.h"

#include "agent/shell/LanguageSetup.h"
#include "platform/Compositing.h"
#include "resources/ArtResources.h"
#include "tools/qtfaults/QtFaultMessages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStringList faults;
    quill::qtfaults::watchForFaults([&faults](const QString &message) { faults << message; });
    // The warnings Qt logs while one picture is taken, from any thread.
    QMutex warningsLock;
    QStringList qtWarnings;
    quill::qtfaults::watchForQtWarnings([&](const QString &message) {
        QMutexLocker lock(&warningsLock);
        qtWarnings << message;
    });
    // A run of its own: without a session's runtime folder, Qt would take a
    // shared one and say so.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool cutText = args.value(0) == QLatin1String("--cut-text");
    if (cutText)
        args.removeFirst();
    quill::shots::collectCutTexts(cutText);
    auto &shots = quill::shots::registeredShots();

    if (args.value(0) == QLatin1String("--list")) {
        for (const auto &shot : shots)
            std::printf("%s\n", qPrintable(shot.name));
        return 0;
    }
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: quillmere-screenshots [--cut-text] <output folder> [name ...] | --list\n");
        return 2;
    }
    const QString outDir = args[0];
    const QStringList only = args.mid(1);
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 1;
    }

    // The user's own settings stay untouched: boxes that store a choice
    // write into a folder of this run.
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Quillmere"));
    QCoreApplication::setApplicationName(QStringLiteral("Driver"));

    // Windows placed before the window manager runs would keep no frame of
    // its making; it comes up beside this program.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QElapsedTimer waited;
        waited.start();
        while (!quill::platform::x11WindowManagerRunning() && waited.elapsed() < 5000)
            QThread::msleep(50);
        if (!quill::platform::x11WindowManagerRunning())
            std::fprintf(stderr, "no window manager runs on %s\n", qgetenv("DISPLAY").constData());
        // The composited set: its compositing manager comes up beside this
        // program too, and every window is made for it.
        if (qEnvironmentVariableIsSet("QUILLMERE_SCREENSHOTS_COMPOSITED")) {
            waited.restart();
            while (!quill::platform::x11CompositingManagerRunning() && waited.elapsed() < 5000)
                QThread::msleep(50);
            if (!quill::platform::x11CompositingManagerRunning()) {
                std::fprintf(stderr, "no compositing manager runs on %s\n", qgetenv("DISPLAY").constData());
                return 1;
            }
        }
    }

    quill::initArtResources();
    quill::useApplicationFont();
    app.setStyleSheet(quill::applicationStyleSheet());
    quill::SetupLanguageConfig(QStringLiteral(QUILLMERE_SOURCE_DIR "/resources"), QStringLiteral("English"));

    int written = 0, failed = 0, cut = 0, bare = 0, warned = 0, lingering = 0;
    for (const auto &shot : shots) {
        if (!only.isEmpty() && !only.contains(shot.name))
            continue;
        quill::shots::cutTextReport().clear();
        quill::shots::translucencyReport().clear();
        {
            QMutexLocker lock(&warningsLock);
            qtWarnings.clear();
        }
        const QImage image = shot.take();
        // A window left shown would stand in the next pictures: it is named
        // and closed, and what was closed is deleted before the next.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            std::printf("lingers: %s: %s (%s)\n", qPrintable(shot.name), w->metaObject()->className(),
                        qPrintable(w->objectName()));
            ++lingering;
            w->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        {
            QMutexLocker lock(&warningsLock);
            for (const QString &line : qtWarnings) {
                std::printf("qt: %s: %s\n", qPrintable(shot.name), qPrintable(line));
                ++warned;
            }
        }
        for (const QString &line : quill::shots::translucencyReport()) {
            std::printf("translucent: %s: %s\n", qPrintable(shot.name), qPrintable(line));
            ++bare;
        }
        for (const QString &line : quill::shots::cutTextReport()) {
            std::printf("cut: %s: %s\n", qPrintable(shot.name), qPrintable(line));
            ++cut;
        }
        const QString path = outDir + QLatin1Char('/') + shot.name + QStringLiteral(".png");
        if (image.isNull() || !image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: not written\n", qPrintable(shot.name));
            ++failed;
            continue;
        }
        ++written;
    }
    std::printf("%d screenshots written to %s\n", written, qPrintable(outDir));
    for (const QString &fault : faults)
        std::fprintf(stderr, "fault: %s\n", qPrintable(fault));
    return failed || cut || bare || warned || lingering || !faults.isEmpty() ? 1 : 0;
}
