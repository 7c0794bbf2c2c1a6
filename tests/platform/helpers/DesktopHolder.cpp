// A desktop test that is killed halfway: it starts KWin with XWayland and a
// program of the session, says every process it runs ("pid N" lines, then
// "ready") and waits until it is killed, as a test's timeout kills it.

#include "support/RealDesktop.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quill::test::RealDesktop desktop(quill::test::RealDesktop::Kind::KWin);
    desktop.setXWayland(true);
    QString why;
    if (!desktop.start(&why)) {
        std::fprintf(stderr, "no desktop: %s\n", qPrintable(why));
        return 2;
    }
    if (!desktop.startProgram(QStringLiteral("sleep"), {QStringLiteral("1000")}, false)) {
        std::fprintf(stderr, "no program of the session\n");
        return 2;
    }
    for (qint64 pid : quill::test::RealDesktop::processIds())
        std::printf("pid %lld\n", static_cast<long long>(pid));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
