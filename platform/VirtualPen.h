#pragma once
// A device's virtual pen: the pen as Linux applications read one, through a
// uinput device, so that pressure and tilt reach them (XTest carries neither,
// and does nothing on Wayland). The system event sink hands it the pen path's
// events; what it does not carry keeps the other ways of posting.
//
// The events of one pen report are one evdev frame, closed by one
// SYN_REPORT; an event posted outside a report (a mouse function) is a frame
// of its own.

#include "platform/PenTranslation.h"

#include <functional>
#include <memory>
#include <string>

namespace quill::platform {

struct VirtualPenSpec
{
    std::string name;           // the product's name
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    bool direct = false;        // a pen display: the pen is on the screen
    int32_t maxPressure = 8191;
};

class VirtualPen
{
public:
    explicit VirtualPen(const VirtualPenSpec &spec);
    virtual ~VirtualPen();
    VirtualPen(const VirtualPen &) = delete;
    VirtualPen &operator=(const VirtualPen &) = delete;

    // Takes one event of the pen path; false when it is not the pen's alone
    // and goes the other ways too. A press outside a report is a mouse
    // function's and is left to them.
    bool post(const MouseEvent &event);
    void beginReport();
    void endReport();

    const PenState &state() const { return m_state; }

protected:
    // One complete frame, SYN_REPORT last.
    virtual void write(const EvdevEvent *events, int count) = 0;

private:
    void flush();

    PenAxes m_axes;
    PenState m_state;
    static constexpr int kFrameCapacity = 96;
    EvdevEvent m_frame[kFrameCapacity];
    int m_frameCount = 0;
    bool m_inReport = false;
};

// A virtual pen for a device: through uinput where it can be opened, else
// null, and the first time that happens the log says why and that pressure
// and tilt reach no application. QUILLMERE_UINPUT names the uinput node
// (default /dev/uinput); tests point it elsewhere so that they never make a
// real input device.
std::unique_ptr<VirtualPen> createVirtualPen(const VirtualPenSpec &spec);

// Makes createVirtualPen use `factory` (a test's or a benchmark's pen);
// an empty one restores uinput.
using VirtualPenFactory = std::function<std::unique_ptr<VirtualPen>(const VirtualPenSpec &)>;
void setVirtualPenFactory(VirtualPenFactory factory);

} // namespace quill::platform
