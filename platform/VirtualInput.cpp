#include "platform/VirtualInput.h"

#include "platform/MacKeyCodes.h"
#include "platform/UinputDevice.h"

#include <QDebug>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#ifdef QUILLMERE_HAVE_LIBEVDEV
#include <libevdev/libevdev.h>
#endif

namespace quill::platform {

VirtualInput::VirtualInput() = default;
VirtualInput::~VirtualInput() = default;

bool VirtualInput::holds(uint16_t code) const
{
    return code < kCodes && (m_held[code / 8] & (1u << (code % 8)));
}

void VirtualInput::add(uint16_t type, uint16_t code, int32_t value)
{
    // A posting that would overflow the frame sends what it has first; the
    // largest posting (a key with four modifiers) needs 18 events.
    if (m_count + 2 > kFrameCapacity)
        flush();
    m_frame[m_count++] = EvdevEvent{type, code, value};
}

void VirtualInput::addAbsolute(uint16_t type, uint16_t code, int32_t value)
{
    if (m_absoluteCount + 2 > kFrameCapacity)
        flush();
    m_absoluteFrame[m_absoluteCount++] = EvdevEvent{type, code, value};
}

namespace {

uint64_t pack(int32_t a, int32_t b)
{
    return uint64_t(uint32_t(a)) << 32 | uint32_t(b);
}

int32_t first(uint64_t v)
{
    return int32_t(uint32_t(v >> 32));
}

int32_t second(uint64_t v)
{
    return int32_t(uint32_t(v));
}

bool isMouseButton(uint16_t code)
{
    return code >= BTN_MOUSE && code < BTN_JOYSTICK;
}

} // namespace

void VirtualInput::setScreen(double x, double y, double width, double height)
{
    constexpr double kLimit = 1 << 24;
    const bool usable = std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height)
                        && width >= 1 && height >= 1 && width <= kLimit && height <= kLimit
                        && std::abs(x) <= kLimit && std::abs(y) <= kLimit;
    m_screenOrigin.store(usable ? pack(int32_t(std::floor(x)), int32_t(std::floor(y))) : 0);
    m_screenSize.store(usable ? pack(int32_t(std::lround(width)), int32_t(std::lround(height))) : 0);
}

int32_t VirtualInput::absoluteValue(double v, double origin, double size)
{
    if (!(size >= 1) || !std::isfinite(v) || !std::isfinite(origin))
        return 0;
    const double pixel = std::round(v) - origin;
    // The smallest value whose scaled position is the pixel or just past it.
    const double value = std::ceil(pixel * kAbsoluteRange / size);
    return int32_t(std::clamp(value, 0.0, double(kAbsoluteRange - 1)));
}

bool VirtualInput::change(uint16_t code, bool down)
{
    if (code == 0 || code >= kCodes || holds(code) == down)
        return false;
    if (down) {
        m_held[code / 8] |= uint8_t(1u << (code % 8));
        if (m_orderCount < kHeldCapacity)
            m_order[m_orderCount++] = code;
    } else {
        m_held[code / 8] &= uint8_t(~(1u << (code % 8)));
        for (int i = 0; i < m_orderCount; ++i) {
            if (m_order[i] == code) {
                std::copy(m_order + i + 1, m_order + m_orderCount, m_order + i);
                --m_orderCount;
                break;
            }
        }
    }
    // Each key change is a frame of its own, as a keyboard reports it; the
    // buttons are the absolute pointer's where there is one.
    if (isMouseButton(code) && hasAbsolute()) {
        addAbsolute(EV_KEY, code, down ? 1 : 0);
        addAbsolute(EV_SYN, SYN_REPORT, 0);
    } else {
        add(EV_KEY, code, down ? 1 : 0);
        add(EV_SYN, SYN_REPORT, 0);
    }
    return true;
}

void VirtualInput::flush()
{
    if (m_count > 0) {
        write(m_frame, m_count);
        m_count = 0;
    }
    if (m_absoluteCount > 0) {
        writeAbsolute(m_absoluteFrame, m_absoluteCount);
        m_absoluteCount = 0;
    }
}

void VirtualInput::key(const KeyEvent &e)
{
    const uint16_t code = evdevKeyForMacKeyCode(e.keyCode);
    if (!code)
        return;
    uint16_t pressed[4];
    int pressedCount = 0;
    if (e.flags) {
        int count = 0;
        const FlagModifier *mods = flagModifiers(&count);
        for (int i = 0; i < count && pressedCount < 4; ++i) {
            const FlagModifier &m = mods[i];
            if (!(e.flags & m.flag) || code == m.evdevLeft || code == m.evdevRight)
                continue;
            if (holds(m.evdevLeft) || holds(m.evdevRight))
                continue;
            if (change(m.evdevLeft, true))
                pressed[pressedCount++] = m.evdevLeft;
        }
    }
    change(code, e.down);
    for (int i = pressedCount - 1; i >= 0; --i)
        change(pressed[i], false);
    flush();
}

void VirtualInput::systemKey(const SystemKeyEvent &e)
{
    change(evdevKeyForMediaKey(e.keyType), e.down);
    flush();
}

void VirtualInput::mouse(const MouseEvent &e, const PointerLocation &from, bool move)
{
    if (e.type == kEventTabletPointer || e.type == kEventTabletProximity)
        return;
    bool moved = false;
    if (move && std::isfinite(e.x) && std::isfinite(e.y) && std::isfinite(from.x) && std::isfinite(from.y)) {
        constexpr double kLimit = 1 << 20;
        const auto dx = int32_t(std::clamp(std::round(e.x - from.x), -kLimit, kLimit));
        const auto dy = int32_t(std::clamp(std::round(e.y - from.y), -kLimit, kLimit));
        // A move its own deltas make whole is a relative one; any other puts
        // the pointer at a point.
        const bool relative = (e.dx != 0 || e.dy != 0) && std::isfinite(e.dx) && std::isfinite(e.dy)
                              && std::round(from.x + e.dx) == std::round(e.x)
                              && std::round(from.y + e.dy) == std::round(e.y);
        const uint64_t size = m_screenSize.load();
        if (!relative && size != 0 && hasAbsolute()) {
            const uint64_t origin = m_screenOrigin.load();
            // The kernel drops an axis value equal to the device's last one,
            // but the user's own mouse may have moved the pointer since: a
            // repeated value is sent one unit on, which lands on the same
            // pixel where the extent allows.
            const auto place = [&](uint16_t axis, double v, int32_t from, int32_t extent, int32_t &last) {
                int32_t value = absoluteValue(v, from, extent);
                const auto pixel = [&](int64_t a) { return a * extent / kAbsoluteRange; };
                if (value == last && value + 1 < kAbsoluteRange && pixel(value + 1) == pixel(value))
                    ++value;
                last = value;
                addAbsolute(EV_ABS, axis, value);
            };
            place(ABS_X, e.x, first(origin), first(size), m_lastAbsolute[0]);
            place(ABS_Y, e.y, second(origin), second(size), m_lastAbsolute[1]);
            // The move is its own frame, before the button.
            addAbsolute(EV_SYN, SYN_REPORT, 0);
        } else {
            if (dx)
                add(EV_REL, REL_X, dx);
            if (dy)
                add(EV_REL, REL_Y, dy);
            moved = dx || dy;
        }
    }
    uint16_t button = 0;
    bool down = false;
    switch (e.type) {
    case kEventLeftMouseDown: button = BTN_LEFT; down = true; break;
    case kEventLeftMouseUp: button = BTN_LEFT; break;
    case kEventRightMouseDown: button = BTN_RIGHT; down = true; break;
    case kEventRightMouseUp: button = BTN_RIGHT; break;
    case kEventOtherMouseDown: down = true; [[fallthrough]];
    case kEventOtherMouseUp:
        button = e.button == 3 ? BTN_SIDE : e.button == 4 ? BTN_EXTRA : BTN_MIDDLE;
        break;
    default: break;
    }
    if (moved) {
        // The move is its own frame, before the button.
        add(EV_SYN, SYN_REPORT, 0);
    }
    if (button)
        change(button, down);
    flush();
}

void VirtualInput::scroll(const ScrollEvent &e, bool natural)
{
    // Bounded first, so that no wild delta overflows the sums.
    constexpr int64_t kMaxPixels = 100000;
    const auto steps = [&](int32_t pixels, int64_t &rest, uint16_t axis, uint16_t hiResAxis) {
        int64_t hiRes = std::clamp<int64_t>(pixels, -kMaxPixels, kMaxPixels) * kHiResPerDetent / kPixelsPerDetent;
        if (natural)
            hiRes = -hiRes;
        if (hiRes == 0)
            return false;
        rest += hiRes;
        const int64_t detents = rest / kHiResPerDetent;
        rest -= detents * kHiResPerDetent;
        add(EV_REL, hiResAxis, int32_t(hiRes));
        if (detents)
            add(EV_REL, axis, int32_t(detents));
        return true;
    };
    // The event's positive wheel 1 scrolls up, as REL_WHEEL does; its
    // positive wheel 2 scrolls left, where REL_HWHEEL goes right.
    bool any = steps(e.wheel1, m_wheelRest, REL_WHEEL, REL_WHEEL_HI_RES);
    const int32_t horizontal = e.wheel2 == INT32_MIN ? INT32_MAX : -e.wheel2;
    any = steps(horizontal, m_hwheelRest, REL_HWHEEL, REL_HWHEEL_HI_RES) || any;
    if (any)
        add(EV_SYN, SYN_REPORT, 0);
    flush();
}

void VirtualInput::releaseAll()
{
    while (m_orderCount > 0)
        change(m_order[m_orderCount - 1], false);
    // Anything held beyond the order list's room.
    for (int code = 0; code < kCodes; ++code)
        change(uint16_t(code), false);
    flush();
}

namespace {

VirtualInputFactory g_inputFactory;

#ifdef QUILLMERE_HAVE_LIBEVDEV

class UinputInput final : public VirtualInput
{
public:
    UinputInput(std::unique_ptr<UinputDevice> device, std::unique_ptr<UinputDevice> absolute)
        : m_device(std::move(device)), m_absolute(std::move(absolute))
    {
    }
    ~UinputInput() override
    {
        // The kernel lets go of what a destroyed device holds; saying it
        // first keeps the order of the releases ours.
        releaseAll();
    }

protected:
    void write(const EvdevEvent *events, int count) override { m_device->write(events, count); }
    bool hasAbsolute() const override { return m_absolute != nullptr; }
    void writeAbsolute(const EvdevEvent *events, int count) override { m_absolute->write(events, count); }

private:
    std::unique_ptr<UinputDevice> m_device;
    std::unique_ptr<UinputDevice> m_absolute;
};

// The absolute pointer; null, with `why`, where it cannot be made.
std::unique_ptr<UinputDevice> createAbsolutePointer(const char *name, QByteArray &why)
{
    libevdev *dev = libevdev_new();
    const QByteArray full = QByteArray(name && *name ? name : "Quillmere keyboard and pointer") + " (placing)";
    libevdev_set_name(dev, full.constData());
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_version(dev, 1);
    libevdev_enable_event_type(dev, EV_KEY);
    for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    libevdev_enable_event_type(dev, EV_ABS);
    for (unsigned code : {ABS_X, ABS_Y}) {
        input_absinfo info{};
        info.minimum = 0;
        info.maximum = VirtualInput::kAbsoluteRange - 1;
        libevdev_enable_event_code(dev, EV_ABS, code, &info);
    }
    return UinputDevice::create(dev, "absolute pointer", why);
}

#endif

} // namespace

void setVirtualInputFactory(VirtualInputFactory factory)
{
    g_inputFactory = std::move(factory);
}

std::unique_ptr<VirtualInput> createVirtualInput(const char *name)
{
    if (g_inputFactory)
        return g_inputFactory();
#ifdef QUILLMERE_HAVE_LIBEVDEV
    libevdev *dev = libevdev_new();
    libevdev_set_name(dev, name && *name ? name : "Quillmere keyboard and pointer");
    libevdev_set_id_bustype(dev, BUS_VIRTUAL);
    libevdev_set_id_version(dev, 1);
    libevdev_enable_event_type(dev, EV_KEY);
    uint16_t keys[256];
    const int keyCount = std::min(evdevKeysOfTable(keys, 256), 256);
    for (int i = 0; i < keyCount; ++i)
        libevdev_enable_event_code(dev, EV_KEY, keys[i], nullptr);
    for (unsigned code : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA})
        libevdev_enable_event_code(dev, EV_KEY, code, nullptr);
    libevdev_enable_event_type(dev, EV_REL);
    for (unsigned code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        libevdev_enable_event_code(dev, EV_REL, code, nullptr);
    // The absolute pointer is made first: where the node cannot be opened
    // at all, the keyboard's failure is then the one line said.
    QByteArray absoluteWhy;
    std::unique_ptr<UinputDevice> absolute = createAbsolutePointer(name, absoluteWhy);
    QByteArray why;
    std::unique_ptr<UinputDevice> device = UinputDevice::create(dev, "virtual keyboard and pointer", why);
    if (!device) {
        sayNoUinput(why);
        return nullptr;
    }
    if (!absolute)
        qWarning("Events: no absolute pointer (%s); the pointer is placed by relative moves", absoluteWhy.constData());
    return std::make_unique<UinputInput>(std::move(device), std::move(absolute));
#else
    Q_UNUSED(name);
    sayNoUinput(uinputNode() + ": built without libevdev");
    return nullptr;
#endif
}

} // namespace quill::platform
