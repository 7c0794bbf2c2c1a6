/*
 * Builds key events and hands them to the event sink at once. Nothing is remembered between calls,
 * so a caller that posts a key down must also post its release.
 */
#include "platform/KeyPosting.h"

namespace quill::platform {

namespace {
constexpr uint64_t kMediaFlagsDown = 0xA00;
constexpr uint64_t kMediaFlagsUp = 0xB00;
} // namespace

SystemKeyEvent mediaKeyEvent(int32_t keyType, bool down)
{
    SystemKeyEvent event;
    event.keyType = keyType;
    event.down = down;
    event.flags = down ? kMediaFlagsDown : kMediaFlagsUp;
    return event;
}

void postMediaKeyPress(int32_t keyType)
{
    eventSink().postSystemKey(mediaKeyEvent(keyType, true));
    eventSink().postSystemKey(mediaKeyEvent(keyType, false));
}

void postOptionModifiedKey(uint16_t keyCode, bool down, int64_t pid)
{
    KeyEvent option;
    option.keyCode = kOptionKeyCode;
    option.down = down;
    // Option's own release carries no flag, while the other key's release keeps it, because that
    // one goes out first, with Option still down.
    option.flags = down ? kOptionFlag : 0;
    KeyEvent key;
    key.keyCode = keyCode;
    key.down = down;
    key.flags = kOptionFlag;
    // Released in the reverse order of the presses.
    if (down) {
        eventSink().postKey(option, pid);
        eventSink().postKey(key, pid);
    } else {
        eventSink().postKey(key, pid);
        eventSink().postKey(option, pid);
    }
}

} // namespace quill::platform
