#pragma once
// The X11 RandR backend of the display service (internal to the platform).

#include "platform/Displays.h"

#include <memory>

namespace quill::platform {

// Null when there is no X server to talk to or it lacks RandR 1.2.
std::unique_ptr<Displays> createX11Displays();

} // namespace quill::platform
