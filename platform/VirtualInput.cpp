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
    add(EV_KEY, code, down ? 1 : 0);
    // Each key change is a frame of its own, as a keyboard reports it.
    add(EV_SYN, SYN_REPORT, 0);
    return true;
}

void VirtualInput::flush()
{
    if (m_count == 0)
        return;
    write(m_frame, m_count);
    m_count = 0;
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
        if (dx)
            add(EV_REL, REL_X, dx);
        if (dy)
            add(EV_REL, REL_Y, dy);
        moved = dx || dy;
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

// Said once per process: the first posting device that cannot be made.
void sayNoInput(const QByteArray &why)
{
    static bool said = false;
    if (said)
        return;
    said = true;
    qWarning("Events: no virtual keyboard and pointer (%s); keys, clicks and scrolling go through XTest, "
             "which reaches X11 windows only. %s",
             why.constData(), kUinputRemedy);
}

#ifdef QUILLMERE_HAVE_LIBEVDEV

class UinputInput final : public VirtualInput
{
public:
    explicit UinputInput(std::unique_ptr<UinputDevice> device) : m_device(std::move(device)) {}
    ~UinputInput() override
    {
        // The kernel lets go of what a destroyed device holds; saying it
        // first keeps the order of the releases ours.
        releaseAll();
    }

protected:
    void write(const EvdevEvent *events, int count) override { m_device->write(events, count); }

private:
    std::unique_ptr<UinputDevice> m_device;
};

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
    QByteArray why;
    std::unique_ptr<UinputDevice> device = UinputDevice::create(dev, "virtual keyboard and pointer", why);
    if (!device) {
        sayNoInput(why);
        return nullptr;
    }
    return std::make_unique<UinputInput>(std::move(device));
#else
    Q_UNUSED(name);
    sayNoInput(uinputNode() + ": built without libevdev");
    return nullptr;
#endif
}

} // namespace quill::platform
