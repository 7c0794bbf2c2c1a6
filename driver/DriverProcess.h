#pragma once
// The driver process: single instance, the Apple-Event server's start and
// stop, and the way out.

#include "platform/AppleEvents.h"

namespace quill::driver {

// The number of other running processes named like the driver, compared
// without regard to case.
int driverProcessCount();

// Installs the command handler ('tBcl'/'tbCt') and the quit handler
// ('aevt'/'quit') and starts serving; false when there is no server (the
// driver then runs without its commands).
bool stAEStart();
// Removes both handlers and stops serving.
void stAEStop();

int stAEHandler_QuitApplication(const platform::AppleEvent &event, platform::AEParams &reply);

// Stops the run loop, releases the device list and stops the command server.
void ForceQuit();

} // namespace quill::driver
