#pragma once
// The X11 RandR backend of the display service (internal to the platform).

#include "platform/Displays.h"

#include <memory>

namespace quill::platform {

// Null when there is no X server to talk to or it lacks RandR 1.2.
std::unique_ptr<Displays> createX11Displays();

// The X screen that holds `count` active outputs (bounds after their
// rotation): their bounding box from the origin, as xrandr sets it, so that
// the screen and the union of the displays (the virtual pen's axes) agree.
struct ScreenSize
{
    int width = 0, height = 0;
};
ScreenSize boundingScreen(const DisplayInfo *outputs, int count);

} // namespace quill::platform
