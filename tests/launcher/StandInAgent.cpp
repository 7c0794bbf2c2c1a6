// A stand-in for QuillmereAgent in the launcher's end-to-end test: like the
// agent's start it opens the driver when none runs, then stays until it is
// ended. It lets the test see what the launcher starts and posts.

#include "platform/Opener.h"
#include "platform/Paths.h"
#include "platform/Processes.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using namespace quill::platform;
    if (processes().findByName(QStringLiteral("QuillmereDriver")).isEmpty())
        openPath(systemPath(QStringLiteral("/Applications/Quillmere/Driver/QuillmereDriver.app")));
    return app.exec();
}
