#pragma once
// Key strokes that the driver's and the agent's key players post the same
// way: a media key pressed and released, and the Option-modified keys that
// go to the front application only.

#include "platform/EventSink.h"

#include <cstdint>

namespace quill::platform {

constexpr uint16_t kOptionKeyCode = 58;
constexpr uint64_t kOptionFlag = 0x80000;

// The application switcher's chord on this desktop: its modifier (Alt, in
// the design's key codes Option) is held while Tab steps through the
// applications.
constexpr uint16_t kSwitcherModifierKeyCode = kOptionKeyCode;
constexpr uint16_t kSwitcherStepKeyCode = 48; // Tab
// Showing the desktop: Super+D (Super is the design's Control, 59).
constexpr uint16_t kShowDesktopModifierKeyCode = 59;
constexpr uint16_t kShowDesktopKeyCode = 2; // D

// The system-defined event of one media key (NX_KEYTYPE_* number) going
// down or up, with the flags the system gives its own.
SystemKeyEvent mediaKeyEvent(int32_t keyType, bool down);
// One press and release of a media key.
void postMediaKeyPress(int32_t keyType);
// The Option key, then `keyCode` with the Option flag, both down; or both
// up, the key first: a chord is released in the reverse order of its
// presses. To the process `pid` (0: the event stream).
void postOptionModifiedKey(uint16_t keyCode, bool down, int64_t pid);

} // namespace quill::platform
