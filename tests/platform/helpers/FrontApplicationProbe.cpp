// A program of the session for the desktop tests: its workspace follows the
// front application as every program's does, and it prints "front <pid>"
// each time the front application changes. With --window it also shows a
// window of its own (a Wayland client under QT_QPA_PLATFORM=wayland). It says
// "ready <pid>" once its workspace listens and ends when its input closes.
// Each line "list" on its input prints the applications with a window as
// the workspace lists them, "app <path>" each, then "listed <count>".

#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

class PlainWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

} // namespace

int main(int argc, char **argv)
{
    bool window = false;
    for (int i = 1; i < argc; ++i)
        window = window || QByteArray(argv[i]) == "--window";
    std::unique_ptr<QCoreApplication> app(window ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    quill::platform::Workspace &workspace = quill::platform::workspace();
    workspace.addObserver(quill::platform::WorkspaceEvent::DidActivateApplication, [&workspace](quill::platform::WorkspaceEvent) {
        std::printf("front %lld\n", static_cast<long long>(workspace.frontApplicationPid()));
        std::fflush(stdout);
    });
    std::unique_ptr<PlainWindow> shown;
    if (window) {
        shown = std::make_unique<PlainWindow>();
        shown->resize(400, 300);
        shown->show();
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, app.get(), [&] {
        char buffer[64];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app->quit();
            return;
        }
        pending.append(buffer, int(n));
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line != "list")
                continue;
            const QList<quill::platform::LaunchedApplication> apps = workspace.launchedApplications();
            for (const quill::platform::LaunchedApplication &a : apps)
                std::printf("app %s\n", qPrintable(a.path));
            std::printf("listed %d\n", int(apps.size()));
            std::fflush(stdout);
        }
    });
    // The workspace starts listening from the event loop: "ready" follows it.
    QMetaObject::invokeMethod(app.get(), [] {
        std::printf("ready %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
        std::fflush(stdout);
    }, Qt::QueuedConnection);
    return app->exec();
}
