#pragma once
// Posting the event sink's events to an X server through XTest, so the
// pointer really moves under X11 (internal to the platform).

#include "platform/EventSink.h"

#include <cstdint>
#include <memory>

namespace quill::platform {

// A key or pointer button that the X server's XTest devices held down and
// that was let go of.
struct LeftHeld
{
    bool button = false; // a pointer button, else a key
    uint32_t number = 0; // the X button (1 left, 2 middle, 3 right), or the key's keysym (0: it has none)
    const char *name = nullptr; // the keysym's name, for the log (Xlib's, lives with the program)
};

class XTestPoster
{
public:
    virtual ~XTestPoster() = default;
    virtual void mouse(const MouseEvent &event) = 0;
    virtual void scroll(const ScrollEvent &event) = 0;
    virtual void key(const KeyEvent &event) = 0;
    virtual void systemKey(const SystemKeyEvent &event) = 0;
    virtual bool pointer(PointerLocation &out) = 0;

    // Every program that posts through XTest shares the server's two XTest
    // devices, and the server keeps what one of them holds down after the
    // program is gone. Lets go of what those devices hold but this poster
    // does not (what an ended program left down), each put in `out` (up to
    // `capacity`); returns how many, or -1, with a log line, when the server
    // cannot say what its XTest devices hold. Another keyboard or mouse of
    // the server (the user's own) is not touched.
    virtual int letGoOfOthers(LeftHeld *out, int capacity) = 0;

    // Null when there is no X server or it lacks XTest.
    static std::unique_ptr<XTestPoster> open();
};

// The wheel clicks XTest sends for a pixel scroll of `pixels` (0 for none):
// a click is about ten pixels, at least one, and never so many that a wild
// delta keeps the poster busy for minutes.
int wheelClicks(int pixels);

} // namespace quill::platform
