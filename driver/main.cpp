// QuillmereDriver: the background program that owns the devices and serves
// the agent's commands.

#include "driver/AppDelegate.h"
#include "driver/CTablet.h"
#include "driver/DriverNames.h"
#include "driver/DriverProcess.h"
#include "driver/LeftHeldWatch.h"
#include "driver/ScreenRotation.h"
#include "platform/LogCategories.h"
#include "platform/Paths.h"
#include "platform/ProgramEnd.h"
#include "platform/SystemLog.h"

#include <QCoreApplication>

using namespace quill;

int main(int argc, char **argv)
{
    if (!platform::locateInstallation("QuillmereDriver"))
        return 1;
    platform::nameLogLines("QuillmereDriver");
    platform::installEndingLog(driver::kDriverName);
    // One driver per session: a second one leaves before it touches anything.
    if (driver::driverProcessCount() > 0)
        return platform::endWith(0, "another driver runs in this session");

    QCoreApplication app(argc, argv);
    platform::installSystemLog(driver::kDriverName);
    // What a driver before this one left held goes before any device is
    // opened, while nothing down is this one's own.
    driver::LeftHeldWatch leftHeld;
    driver::stAEStart();
    driver::CTablet::OpenHidDevice();

    driver::setScreenRotationHook(&driver::displayServiceRotation());
    driver::AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    // The session's end comes as a signal (or as the X server going): the
    // devices let go of the buttons and keys their pens and keys hold, and
    // of their own input nodes.
    platform::setLastWork([] { driver::CTablet::Close(); });
    int status = app.exec();
    platform::setLastWork(nullptr);
    platform::setEndingReason("its event loop was ended", true);
    driver::CTablet::Close();
    driver::stAEStop();
    return status;
}
