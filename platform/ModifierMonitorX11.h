#pragma once
// The XInput2 backend of the modifier-key monitor (internal to the platform).

#include "platform/ModifierMonitor.h"

#include <memory>

namespace quill::platform {

// Null when there is no X server to talk to or it lacks XInput 2.2.
std::unique_ptr<ModifierMonitor> createX11ModifierMonitor();

} // namespace quill::platform
