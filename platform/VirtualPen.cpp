/*
 * Turns mouse-style pen events into evdev events and writes them as frames to a virtual tablet.
 * post() translates each event against the shared axes and pen state and appends the result to one
 * fixed buffer; flush() closes that buffer with a SYN_REPORT and hands it to the subclass's
 * write(). Between beginReport() and endReport() events gather into a common frame, while outside
 * a report each post is sent at once. createVirtualPen() builds the uinput device, or defers to an
 * installed factory.
 */
#include "platform/VirtualPen.h"

#include "platform/UinputDevice.h"

#include <QDebug>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef QUILLMERE_HAVE_LIBEVDEV
#include <libevdev/libevdev.h>
#include <linux/input.h>
#endif

namespace quill::platform {

VirtualPen::VirtualPen(const VirtualPenSpec &spec)
{
    // The same fallback as the ABS_PRESSURE range in createVirtualPen(): a spec of 0 gives 8191 in
    // both places. Change them together, or translated pressure no longer matches the declared
    // axis.
    m_axes.maxPressure = spec.maxPressure > 0 ? spec.maxPressure : 8191;
    desktopOfDisplays(m_axes);
}

VirtualPen::~VirtualPen() = default;

bool VirtualPen::post(const MouseEvent &event)
{
    const bool press = event.type == kEventLeftMouseDown || event.type == kEventRightMouseDown
        || event.type == kEventOtherMouseDown;
    // Refused before translation, so m_state does not record a press that was never sent. Releases
    // and moves still pass outside a report.
    if (press && !m_inReport)
        return false;
    EvdevEvents out;
    const bool alone = translatePenEvent(event, m_axes, m_state, out);
    // One frame holds what a report posts; a report that posts more than
    // that goes out as several.
    if (m_frameCount + out.count >= kFrameCapacity)
        flush();
    // The >= above keeps one slot free for the SYN_REPORT that flush() appends without a bounds
    // check of its own.
    for (int i = 0; i < out.count; ++i)
        m_frame[m_frameCount++] = out.events[i];
    if (!m_inReport)
        flush();
    return alone;
}

void VirtualPen::beginReport()
{
    m_inReport = true;
    // The layout may have changed since the last report; the axes follow.
    desktopOfDisplays(m_axes);
}

void VirtualPen::endReport()
{
    m_inReport = false;
    flush();
}

void VirtualPen::flush()
{
    // An empty report sends nothing, not even a bare SYN_REPORT.
    if (m_frameCount == 0)
        return;
    m_frame[m_frameCount++] = EvdevEvent{EV_SYN, SYN_REPORT, 0};
    write(m_frame, m_frameCount);
    m_frameCount = 0;
}

namespace {

VirtualPenFactory g_factory;

#ifdef QUILLMERE_HAVE_LIBEVDEV

class UinputPen final : public VirtualPen
{
public:
    UinputPen(const VirtualPenSpec &spec, std::unique_ptr<UinputDevice> device)
        : VirtualPen(spec), m_device(std::move(device))
    {
    }

protected:
    // One write per frame: the kernel takes the whole report at once.
    void write(const EvdevEvent *events, int count) override { m_device->write(events, count); }

private:
    std::unique_ptr<UinputDevice> m_device;
};

void enableAbs(libevdev *dev, unsigned code, int min, int max, int resolution)
{
    input_absinfo info{};
    info.minimum = min;
    info.maximum = max;
    info.resolution = resolution;
    libevdev_enable_event_code(dev, EV_ABS, code, &info);
}

#endif

} // namespace

void setVirtualPenFactory(VirtualPenFactory factory)
{
    g_factory = std::move(factory);
}

std::unique_ptr<VirtualPen> createVirtualPen(const VirtualPenSpec &spec)
{
    // An installed factory's result is returned as it is, even null; uinput is not tried after it.
    if (g_factory)
        return g_factory(spec);
#ifdef QUILLMERE_HAVE_LIBEVDEV
    libevdev *dev = libevdev_new();
    libevdev_set_name(dev, spec.name.empty() ? "Quillmere pen" : spec.name.c_str());
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_vendor(dev, spec.vendorId);
    libevdev_set_id_product(dev, spec.productId);
    libevdev_enable_event_type(dev, EV_ABS);
    // Resolutions: position in units per millimetre (a desk-sized area), tilt
    // in units per radian (one unit a degree).
    enableAbs(dev, ABS_X, 0, PenAxes::kMaxPosition, 100);
    enableAbs(dev, ABS_Y, 0, PenAxes::kMaxPosition, 100);
    enableAbs(dev, ABS_PRESSURE, 0, spec.maxPressure > 0 ? spec.maxPressure : 8191, 0);
    enableAbs(dev, ABS_TILT_X, -PenAxes::kMaxTilt, PenAxes::kMaxTilt, 57);
    enableAbs(dev, ABS_TILT_Y, -PenAxes::kMaxTilt, PenAxes::kMaxTilt, 57);
    enableAbs(dev, ABS_DISTANCE, 0, PenAxes::kMaxDistance, 0);
    libevdev_enable_event_type(dev, EV_KEY);
    for (unsigned code : {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_TOUCH, BTN_STYLUS, BTN_STYLUS2})
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    // Marks a device whose surface is the screen itself, as on a pen display, rather than a
    // separate tablet.
    if (spec.direct)
        libevdev_enable_property(dev, INPUT_PROP_DIRECT);
    QByteArray why;
    std::unique_ptr<UinputDevice> device = UinputDevice::create(dev, "virtual pen", why);
    if (!device) {
        sayNoUinput(why);
        return nullptr;
    }
    return std::make_unique<UinputPen>(spec, std::move(device));
#else
    sayNoUinput(uinputNode() + ": built without libevdev");
    return nullptr;
#endif
}

} // namespace quill::platform
