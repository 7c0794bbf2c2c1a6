#pragma once
// Posting input events into the system: mouse, tablet point and proximity,
// scroll, keyboard and media keys, with the fields and numbers of the macOS
// event APIs the design is written against. The driver fills every field
// itself; a sink only delivers.
//
// The pen path posts through this for every report, so events are plain
// values: posting never allocates in the caller, and a sink that must (the
// event log, a recording double) does so on its own side.

#include <cstdint>

namespace quill::platform {

class VirtualPen;

// Event type numbers, shared by the low-level HID events and the Core
// Graphics events.
enum EventType : uint32_t {
    kEventLeftMouseDown = 1,
    kEventLeftMouseUp = 2,
    kEventRightMouseDown = 3,
    kEventRightMouseUp = 4,
    kEventMouseMoved = 5,
    kEventLeftMouseDragged = 6,
    kEventRightMouseDragged = 7,
    kEventKeyDown = 10,
    kEventKeyUp = 11,
    kEventFlagsChanged = 12,
    kEventSystemDefined = 14,
    kEventScrollWheel = 22,
    kEventTabletPointer = 23,
    kEventTabletProximity = 24,
    kEventOtherMouseDown = 25,
    kEventOtherMouseUp = 26,
    kEventOtherMouseDragged = 27,
};

// The mouse event subtype field.
enum MouseSubtype : uint8_t {
    kSubtypeDefault = 0,
    kSubtypeTabletPoint = 1,
    kSubtypeTabletProximity = 2,
    kSubtypeTouch = 3,
};

// Which of the two ways into the system an event takes: the low-level HID
// event (integer location, always moves the cursor) or a Core Graphics event
// posted at the HID tap.
enum class EventPath : uint8_t { Hid, CoreGraphics };

// Tablet-point fields as the event carries them: HID events hold integers
// (tilt scaled to +-32767 or raw), Core Graphics events hold doubles (tilt as
// a fraction of full tilt); both fit here.
struct TabletFields
{
    double x = 0, y = 0, z = 0;
    int32_t buttons = 0;
    int32_t pressure = 0;           // 0..65535
    double tiltX = 0, tiltY = 0;
    int32_t rotation = 0;
    double tangentialPressure = 0;
    int32_t deviceID = 0;
    int32_t vendor1 = 0, vendor2 = 0, vendor3 = 0;
};

struct ProximityFields
{
    uint16_t vendorID = 0;
    uint16_t tabletID = 0;
    uint16_t pointerID = 0;
    uint16_t deviceID = 0;
    uint16_t systemTabletID = 0;
    uint16_t vendorPointerType = 0;
    uint32_t pointerSerialNumber = 0;
    uint64_t uniqueID = 0;
    uint32_t capabilityMask = 0;
    uint8_t pointerType = 0;        // 1 pen, 3 eraser
    uint8_t enterProximity = 0;
};

// A mouse, tablet-pointer or proximity event. Which extra fields it carries
// follows from `type` and `subtype`: tablet fields with kSubtypeTabletPoint or
// type kEventTabletPointer, proximity fields with kSubtypeTabletProximity or
// type kEventTabletProximity.
struct MouseEvent
{
    EventPath path = EventPath::CoreGraphics;
    uint32_t type = kEventMouseMoved;
    double x = 0, y = 0;            // global points, origin top left
    int32_t button = 0;             // button number: 0 left, 1 right, 2 other
    int32_t clickState = 0;
    double pressure = 0;            // the event's own pressure, 0..1
    double dx = 0, dy = 0;
    uint64_t flags = 0;             // modifier flags
    uint8_t subtype = kSubtypeDefault;
    TabletFields tablet;
    ProximityFields proximity;
    // The virtual pen of the device whose pen path posted the event (not
    // owned; null for none): the system sink gives the event to it first.
    VirtualPen *pen = nullptr;

    bool hasTablet() const { return subtype == kSubtypeTabletPoint || type == kEventTabletPointer; }
    bool hasProximity() const
    {
        return subtype == kSubtypeTabletProximity || type == kEventTabletProximity;
    }
};

struct ScrollEvent
{
    double x = 0, y = 0;            // pointer location when it was posted
    int32_t wheel1 = 0;             // vertical, pixels
    int32_t wheel2 = 0;             // horizontal, pixels
    uint64_t flags = 0;
};

struct KeyEvent
{
    uint16_t keyCode = 0;           // macOS virtual key code
    bool down = false;
    uint64_t flags = 0;
};

// A system-defined event (subtype 8): the media and special keys.
struct SystemKeyEvent
{
    int32_t keyType = 0;            // NX_KEYTYPE_* number (0 sound up, 1 sound down, 7 mute, 16 play ...)
    bool down = false;
    uint64_t flags = 0;
};

struct PointerLocation
{
    double x = 0, y = 0;            // global points, origin top left
};

class EventSink
{
public:
    virtual ~EventSink() = default;

    virtual void postMouse(const MouseEvent &event) = 0;
    virtual void postScroll(const ScrollEvent &event) = 0;
    // pid 0: into the event stream; otherwise to that process only.
    virtual void postKey(const KeyEvent &event, int64_t pid = 0) = 0;
    virtual void postSystemKey(const SystemKeyEvent &event) = 0;

    // Where the pointer is now.
    virtual PointerLocation pointerLocation() const = 0;
    // The user's scrolling direction: true for natural scrolling.
    virtual bool naturalScrolling() const = 0;

    // Lets go of the keys and buttons that another program left held where
    // this one posts, as it ended without letting go of them (killed,
    // crashed), and logs each release as its own event; what this program
    // holds itself stays down. Returns how many went up. Only the X
    // server's XTest devices keep what an ended program held (the kernel
    // lets go of a uinput device's keys with its program), so a sink that
    // does not post through them has nothing to do.
    virtual int letGoOfWhatOthersLeftHeld() { return 0; }
};

// The sink the program posts to: the system's (event log and XTest as the
// environment says) unless a test installed another.
EventSink &eventSink();
void setEventSink(EventSink *sink); // nullptr restores the system's sink

} // namespace quill::platform
