#pragma once
// A program's virtual keyboard and pointer: the keys, buttons and wheels the
// driver and the agent post, as one uinput device that Wayland and X11
// applications alike receive (XTest reaches X11 windows only). It sits beside
// the virtual pen: the pen carries what happens under the tip, this device
// the key chords, clicks, drags, scroll, media keys and system chords.
//
// Keys go by position: the system's key codes (macOS virtual key codes, the
// ANSI keyboard's positions) map to the evdev key at the same place
// (platform/MacKeyCodes), so a chord plays the same keys on every layout, as a
// real keyboard would. The device remembers what it holds: a key already down
// is not pressed again, a key not down is not released, and releaseAll() lets
// go of everything, last pressed first.
//
// Beside it, where the desktop's extent is known (setScreen), an absolute
// pointer (ABS_X/ABS_Y and the mouse buttons, no pen tool: what libinput
// takes for an absolute pointer) carries the placements: a pointer put at a
// point lands there exactly, where a relative jump would be stretched by the
// desktop's pointer acceleration. Moves that are relative by nature (an event
// whose deltas make the whole move) and the wheels stay on the relative
// device; the buttons go with the placements, so that a click at a point
// lands after the move that took the pointer there.
//
// Posting allocates nothing: every event goes through fixed buffers.

#include "platform/EventSink.h"
#include "platform/PenTranslation.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quill::platform {

class VirtualInput
{
public:
    VirtualInput();
    virtual ~VirtualInput();
    VirtualInput(const VirtualInput &) = delete;
    VirtualInput &operator=(const VirtualInput &) = delete;

    // One key down or up. The modifiers its flags name that the device does
    // not hold already go down before it and up after it (last first).
    void key(const KeyEvent &event);
    // A media key (NX_KEYTYPE_* number) down or up.
    void systemKey(const SystemKeyEvent &event);
    // The buttons of a mouse event (left, right, middle; other buttons 3 and
    // 4 are side and extra) and, when `move` is set, the pointer moved from
    // `from` to the event: placed there on the absolute pointer where there
    // is one, else (and for a relative move) by (event - from) in
    // REL_X/REL_Y. Tablet pointer and proximity records carry nothing here.
    void mouse(const MouseEvent &event, const PointerLocation &from, bool move);
    // Pixel scrolling as wheel steps: 20 pixels (a function's scroll step)
    // are one detent, 120 in the hi-res axes; what is left of a detent waits
    // for the next scroll. `natural`: the desktop turns this device's wheel
    // round, so it is turned here first and the event keeps its direction.
    void scroll(const ScrollEvent &event, bool natural);
    // Lets go of every key and button the device holds, last pressed first.
    void releaseAll();

    // Whether the device holds an evdev key or button now.
    bool holds(uint16_t code) const;

    // The desktop's extent in global points (the displays' bounding box),
    // which the absolute pointer spans; an empty one turns placing off. Any
    // thread.
    void setScreen(double x, double y, double width, double height);
    // The absolute axis value that puts the pointer on the pixel of `v` (a
    // coordinate of an extent starting at `origin`, `size` long) once the
    // desktop scales the axis onto the extent: libinput gives
    // value * size / kAbsoluteRange, which this value makes fall on the
    // pixel itself, not a hair before it.
    static int32_t absoluteValue(double v, double origin, double size);

    static constexpr int kPixelsPerDetent = 20;
    static constexpr int kHiResPerDetent = 120;
    static constexpr int32_t kAbsoluteRange = 65536; // ABS_X/ABS_Y run 0..kAbsoluteRange-1

protected:
    // Complete frames, each closed by its SYN_REPORT; one call per posting.
    virtual void write(const EvdevEvent *events, int count) = 0;
    // The same for the absolute pointer, where there is one.
    virtual bool hasAbsolute() const { return false; }
    virtual void writeAbsolute(const EvdevEvent *, int) {}

private:
    // Appends a key change and its SYN_REPORT; false when nothing changes.
    bool change(uint16_t code, bool down);
    void add(uint16_t type, uint16_t code, int32_t value);
    void addAbsolute(uint16_t type, uint16_t code, int32_t value);
    // Sends the relative frame, then the absolute one.
    void flush();

    static constexpr int kCodes = 0x300;        // KEY_CNT
    static constexpr int kHeldCapacity = 32;
    static constexpr int kFrameCapacity = 64;
    uint8_t m_held[kCodes / 8] = {};
    uint16_t m_order[kHeldCapacity] = {};       // held codes, in press order
    int m_orderCount = 0;
    EvdevEvent m_frame[kFrameCapacity];
    int m_count = 0;
    EvdevEvent m_absoluteFrame[kFrameCapacity];
    int m_absoluteCount = 0;
    std::atomic<uint64_t> m_screenOrigin{0}, m_screenSize{0}; // two int32 each: x and y, width and height
    int32_t m_lastAbsolute[2] = {-1, -1};                      // the values last written, X and Y
    int64_t m_wheelRest = 0, m_hwheelRest = 0;  // hi-res units short of a detent
};

// The program's keyboard and pointer through uinput where the node can be
// opened, else null; QUILLMERE_UINPUT names the node (default /dev/uinput).
// `name` is the device's name as the desktop lists it.
std::unique_ptr<VirtualInput> createVirtualInput(const char *name);

// Makes createVirtualInput use `factory` (a test's or a benchmark's device);
// an empty one restores uinput.
using VirtualInputFactory = std::function<std::unique_ptr<VirtualInput>()>;
void setVirtualInputFactory(VirtualInputFactory factory);

} // namespace quill::platform
