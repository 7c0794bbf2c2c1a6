// A program of the session for the desktop tests: its workspace follows the
// front application as every program's does, and it prints "front <pid>"
// each time the front application changes. With --window it also shows a
// window of its own (a Wayland client under QT_QPA_PLATFORM=wayland). It says
// "ready <pid>" once its workspace listens and ends when its input closes.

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
    QObject::connect(&input, &QSocketNotifier::activated, app.get(), [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app->quit();
    });
    std::printf("ready %lld\n", static_cast<long long>(QCoreApplication::applicationPid()));
    std::fflush(stdout);
    return app->exec();
}
