// A program of the session for the desktop tests: its workspace follows the
// front application as every program's does, and it prints "front <pid>"
// each time the front application changes. With --window it also shows a
// window of its own (a Wayland client under QT_QPA_PLATFORM=wayland). It says
// "ready <pid>" once its workspace listens and ends when its input closes:
// by returning from main, or with --exit through exit(). Each line "list" on
// its input prints the applications with a window as the workspace lists
// them, "app <path>" each, then "listed <count>". The last thing it does
// at its end, after every other exit handler, is to say whether the
// workspace's thread that reads the compositors' reports still runs:
// "reports' thread: ended" or "reports' thread: still runs".

#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Whether a thread of this process has the kernel's name of the reports'
// thread (its object name, cut to 15 characters). Plain calls: Qt's own
// objects may be gone by then.
bool reportsThreadRuns()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return false;
    bool runs = false;
    while (const dirent *task = ::readdir(tasks)) {
        char path[288];
        std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char name[32] = {};
        const ssize_t n = ::read(fd, name, sizeof name - 1);
        ::close(fd);
        runs = runs || (n > 0 && std::strncmp(name, "front-applicati", 15) == 0);
    }
    ::closedir(tasks);
    return runs;
}

// A thread that was asked to end and waited for leaves the kernel's list
// at once; one that nobody ends stays.
void sayWhetherTheReportsThreadRuns()
{
    for (int look = 0; look < 100 && reportsThreadRuns(); ++look)
        ::usleep(50000);
    std::printf("reports' thread: %s\n", reportsThreadRuns() ? "still runs" : "ended");
    std::fflush(stdout);
}

class PlainWindow : public QRasterWindow
{
protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkCyan); }
};

} // namespace

int main(int argc, char **argv)
{
    // First: it runs after the exit handlers registered later.
    std::atexit(sayWhetherTheReportsThreadRuns);
    bool window = false;
    bool endByExit = false;
    for (int i = 1; i < argc; ++i) {
        window = window || QByteArray(argv[i]) == "--window";
        endByExit = endByExit || QByteArray(argv[i]) == "--exit";
    }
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
            if (endByExit)
                std::exit(0);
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
