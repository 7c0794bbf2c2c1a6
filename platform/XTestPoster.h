#pragma once
// Posting the event sink's events to an X server through XTest, so the
// pointer really moves under X11 (internal to the platform).

#include "platform/EventSink.h"

#include <memory>

namespace quill::platform {

class XTestPoster
{
public:
    virtual ~XTestPoster() = default;
    virtual void mouse(const MouseEvent &event) = 0;
    virtual void scroll(const ScrollEvent &event) = 0;
    virtual void key(const KeyEvent &event) = 0;
    virtual void systemKey(const SystemKeyEvent &event) = 0;
    virtual bool pointer(PointerLocation &out) = 0;

    // Null when there is no X server or it lacks XTest.
    static std::unique_ptr<XTestPoster> open();
};

// The wheel clicks XTest sends for a pixel scroll of `pixels` (0 for none):
// a click is about ten pixels, at least one, and never so many that a wild
// delta keeps the poster busy for minutes.
int wheelClicks(int pixels);

} // namespace quill::platform
